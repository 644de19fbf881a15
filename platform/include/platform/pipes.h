// Named pipes, as Unix-domain stream sockets in the machine's run/ folder.
//
// A pipe name is "\\.\pipe\" followed by up to 256 characters, compared
// without regard to case. One instance per name: while a client is connected,
// or after DisconnectNamedPipe until the server waits again with
// ConnectNamedPipe, clients get ERROR_PIPE_BUSY. A client may connect as soon
// as the pipe exists, before the server waits (ConnectNamedPipe then fails
// with ERROR_PIPE_CONNECTED, meaning the client is there). The server checks
// each client against the pipe's security descriptor, and knows its user from
// the socket, not from anything the client says. Data is a byte stream, as in
// PIPE_TYPE_BYTE: ReadFile returns what has arrived.
#pragma once

#include "platform/files.h"
#include "platform/security.h"
#include "platform/types.h"

constexpr DWORD PIPE_ACCESS_INBOUND = 0x1;
constexpr DWORD PIPE_ACCESS_OUTBOUND = 0x2;
constexpr DWORD PIPE_ACCESS_DUPLEX = 0x3;

constexpr DWORD PIPE_TYPE_BYTE = 0x0;
constexpr DWORD PIPE_TYPE_MESSAGE = 0x4;
constexpr DWORD PIPE_READMODE_BYTE = 0x0;
constexpr DWORD PIPE_READMODE_MESSAGE = 0x2;
constexpr DWORD PIPE_WAIT = 0x0;
constexpr DWORD PIPE_NOWAIT = 0x1;

constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0x0;
constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFF;

// The server's end. Only byte pipes in blocking mode with one instance are
// offered: other modes or instance counts give ERROR_INVALID_PARAMETER. The
// default time-out (0 means 50 ms) serves WaitNamedPipeW's default wait.
// `security` (when given) decides who may connect; without it everyone may.
// A name that is not a pipe name: ERROR_INVALID_NAME. A second server for
// the same name while the first lives: ERROR_PIPE_BUSY (also ERROR_ACCESS_DENIED
// when it belongs to another user). Failure returns INVALID_HANDLE_VALUE.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD outBufferSize,
                        DWORD inBufferSize, DWORD defaultTimeOut, LPSECURITY_ATTRIBUTES security);

// Waits (without limit) for a client. TRUE when one connected during the
// wait; FALSE with ERROR_PIPE_CONNECTED when one was already connected;
// FALSE with ERROR_INVALID_HANDLE when the handle is not a server's or is
// closed meanwhile. `overlapped` must be NULL.
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);

// Drops the connected client (whose further reads and writes then fail); the
// pipe stays busy for clients until the next ConnectNamedPipe.
BOOL DisconnectNamedPipe(HANDLE pipe);

// Waits until the pipe can take a client, at most `timeout` ms in all
// (NMPWAIT_USE_DEFAULT_WAIT: the server's default time-out). TRUE when it can
// (another client may still take it first); FALSE with ERROR_SEM_TIMEOUT at
// the deadline, at once with ERROR_FILE_NOT_FOUND when no such pipe exists.
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout);

// Clients open a pipe with CreateFileW (files.h): ERROR_FILE_NOT_FOUND when
// no server has it, ERROR_PIPE_BUSY while its instance is in use,
// ERROR_ACCESS_DENIED when its descriptor refuses the caller the access asked.

// The process id of the connected client (from the socket).
BOOL GetNamedPipeClientProcessId(HANDLE pipe, PULONG clientProcessId);

namespace qv::platform::pipes {

// Who the connected client is, from the socket's peer credentials (lowered
// to a plain user when the client process acts as one, see security.h).
// false with ERROR_PIPE_NOT_CONNECTED or ERROR_INVALID_HANDLE.
bool clientCaller(HANDLE pipe, security::Caller* caller);

// ReadFile on the server's end with a limit: a client that sends nothing
// for `timeoutMs` of the clock cannot hold the one instance. false with
// ERROR_SEM_TIMEOUT at the limit, else as ReadFile.
bool readWithin(HANDLE pipe, void* buffer, DWORD toRead, DWORD* read, DWORD timeoutMs);

}  // namespace qv::platform::pipes
