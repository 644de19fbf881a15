// The command file of the test medium. Listed paths keep their backslashes.
[INSTALL]
CT_COPY_FILE = .\data\readme.txt, C:\new
