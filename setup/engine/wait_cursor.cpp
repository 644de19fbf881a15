// The wait cursor of long commands.
#include "engine/wait_cursor.h"

CWaitCursor::CWaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() { SetCursor(previous_); }
