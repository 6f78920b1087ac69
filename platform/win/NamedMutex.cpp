// CreateMutexA, CloseHandle and the per-thread last error of the window layer.
#include "platform/win/WinApi.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace win
{

struct MutexRecord
{
    int socket = -1;
};

namespace
{

thread_local DWORD t_lastError = ERROR_SUCCESS;

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

HANDLE CreateMutexA(void* attributes, BOOL initialOwner, const char* name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The abstract namespace: a leading zero byte, then the name; no file is
    // made and the kernel frees the name with the last socket.
    size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length == 0 || length + 1 > sizeof(address.sun_path))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::memcpy(address.sun_path + 1, name, length);
    socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* handle = new MutexRecord;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
    {
        handle->socket = fd;
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    int error = errno;
    ::close(fd);
    if (error != EADDRINUSE)
    {
        delete handle;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Someone holds the name: a valid handle that owns nothing, as the
    // caller only needs to learn that the name exists.
    SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr)
        return FALSE;
    if (handle->socket >= 0)
        ::close(handle->socket);
    delete handle;
    return TRUE;
}

} // namespace win
