// The command file of the test medium. Listed paths keep their backslashes.
[INSTALL]
CT_COPY_FILE = .\data\readme.txt, C:\new

// Sections of the command interpreter's tests.
[ADDREG.TEST]
ROOTKEY = hklm
KEYNAME = Software\QvTest\Commands
VALUE = REG_SZ, Path, C:\A,B
VALUE = REG_DWORD, Count, 0x10
VALUE = reg_dword, Small, 10
VALUE = REG_SZ, Text
VALUE = REG_SZ,
VALUES = REG_SZ, Other, not a value line

[ADDREG.HKCU]
ROOTKEY = hkcu
KEYNAME = Software\QvTest\Root
VALUE = REG_SZ, Where, short

// Does not hold "HKCU": the machine's root.
[ADDREG.LONGROOT]
ROOTKEY = HKEY_CURRENT_USER
KEYNAME = Software\QvTest\Root
VALUE = REG_SZ, Where, long

[ADDREG.OTHEROS]
SUPPORTED_OS = WIN2K, WINNT4
KEYNAME = Software\QvTest\Filter
VALUE = REG_SZ, OtherOs, 1

[ADDREG.THISOS]
SUPPORTED_OS = win2k , winxp
KEYNAME = Software\QvTest\Filter
VALUE = REG_SZ, ThisOs, 1

[ADDREG.NOTGERMAN]
UNSUPPORTED_LANG = EN,gr
KEYNAME = Software\QvTest\Filter
VALUE = REG_SZ, NotGerman, 1

[ADDREG.NOKEY]
VALUE = REG_SZ, Lost, 1

[DELREG.TEST]
KEYNAME = Software\QvTest\Commands
VALUE = Path
VALUE = REG_DWORD, Count

[DELREG.TREE]
KEYNAME = Software\QvTest\Tree
DELETE_KEY = 1

// The name resolves empty: the key path ends in a backslash.
[DELREG.EMPTYNAME]
KEYNAME = Software\QvTest\Uninstall\@EMPTY_NAME@
DELETE_KEY = 1

[DELREG.TOPLEVEL]
KEYNAME = Software
DELETE_KEY = 1

[BOTH_FILES]
CT_SET_INST_TYPE = from the command file

[COMMAND_ONLY]
CT_SET_INST_TYPE = Custom
ct_set_setup_type = reinst
CT_NO_SUCH_COMMAND = ignored
CT_SET_REMOTE_INSTALL = 1

[SELF]
CT_COMMAND = SELF
CT_COMMAND = SELF

[ITEM_LOOP]
CT_CHECK_ITEM = CT_COMMAND = ITEM_LOOP, CT_COMMAND = ITEM_LOOP

[PRINTER_LOOP]
CT_FIND_LOCAL_PRINTER = CT_COMMAND = PRINTER_LOOP, CT_COMMAND = PRINTER_LOOP

// Registry and file sections of one install, run by CT_COMMAND = SETUP_FILES.
[SETUP_FILES]
CT_ADDREG = ADDREG.PRODUCT
CT_COPY_FILE = COPY.PRODUCT
CT_COPY_FILE = COPY.OTHEROS
CT_DELETE_FILE = DELETE.PRODUCT

[ADDREG.PRODUCT]
KEYNAME = Software\Quorvin\KD Series
VALUE = REG_SZ, Path, $DEST_DIR$
VALUE = REG_DWORD, Version, 0x102

[DELREG.PRODUCT]
KEYNAME = Software\Quorvin\KD Series
DELETE_KEY = 1

[COPY.PRODUCT]
FILE = "$SRC_DIR$\data\readme.txt", C:\Quorvin\Deep\Chain\readme.txt
DIRECTORY = $SRC_DIR$\data\Tree, C:\Quorvin\Tree, 1, 1
FILE = $SRC_DIR$\data\a.dll, C:\X\a.dll, 0
FILE = $SRC_DIR$\data\a.dll, C:\WINDOWS\system32\qxlock.dll
FILE = $SRC_DIR$\data\a.dll, C:\Quorvin\Deep\gone.dll
FILES = $SRC_DIR$\data\a.dll, C:\Quorvin\skipped.dll

[COPY.OTHEROS]
SUPPORTED_OS = WIN2K
FILE = $SRC_DIR$\data\a.dll, C:\Quorvin\Win2000.dll

[DELETE.PRODUCT]
FILES = C:\Quorvin\Deep\gone.dll

// The uninstall entry: written by CT_ADDREG, removed by CT_DELREG.
[ADD_REG.UNINSTKEY]
KEYNAME = Software\Microsoft\Windows\CurrentVersion\Uninstall\@UNINST_NAME@
VALUE = REG_SZ, DisplayName, @UNINST_NAME@
VALUE = REG_SZ, UninstallString, $DEST_INST_DIR$\Setup.exe /U
DELETE_KEY = 1

// Files the setup program copies itself (the copy list).
[COPY_FILE_INFO]
COPY.INSTALL

[COPY.INSTALL]
DESCRIPTION = Setup program
SOURCE = $SRC_DIR$\Setup.exe
DESTINATION = $DEST_INST_DIR$\Setup.exe

[SHORTCUT.README]
NAME = Read me
TARGET = "$DEST_DIR$\readme.txt"
FOLDER_NAME = Quorvin KD

// Left in place by the uninstall.
[SHORTCUT.MANUAL]
NAME = Manual
TARGET = "$DEST_DIR$\manual.pdf"
FOLDER_NAME = Quorvin KD
DELETE = 0

// The status monitor's files (COPY_FILE of its item).
[MONITOR_FILES]
DESCRIPTION = Status monitor files
SOURCE = $SRC_DIR$\data\Monitor\files
DESTINATION = $DEST_DIR$\Monitor
COPY_SUBDIR = 1

// What the network port monitor needs beside its own files.
[COPY.NETWORK]
FILE = $SRC_DIR$\data\readme.txt, C:\Quorvin\Network\readme.txt
