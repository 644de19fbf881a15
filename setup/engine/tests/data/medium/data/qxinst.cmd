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

[ITEM_LOOP]
CT_CHECK_ITEM = CT_COMMAND = ITEM_LOOP, CT_COMMAND = ITEM_LOOP

[PRINTER_LOOP]
CT_FIND_LOCAL_PRINTER = CT_COMMAND = PRINTER_LOOP, CT_COMMAND = PRINTER_LOOP

// The status monitor's files (COPY_FILE of its item).
[MONITOR_FILES]
DESCRIPTION = Status monitor files
SOURCE = $SRC_DIR$\data\Monitor\files
DESTINATION = $DEST_DIR$\Monitor
COPY_SUBDIR = 1
