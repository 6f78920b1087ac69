#include "launcher/SystemQuery.h"

#include <sys/utsname.h>
#include <unistd.h>

bool MachineIs64Bit(const std::string& machine)
{
    // x86_64, aarch64, ppc64(le), riscv64, mips64, sparc64, loongarch64,
    // ia64 ... all say so, except two.
    return machine.find("64") != std::string::npos || machine == "s390x" || machine == "alpha";
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string RunningProgramFolder()
{
    // readlink says neither the length nor whether it cut the path short:
    // grow until the path fits with room to spare.
    std::string path(256, '\0');
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return std::string();
        if (size_t(length) < path.size())
        {
            path.resize(size_t(length));
            return FolderOf(path);
        }
        path.resize(path.size() * 2);
    }
}

SLauncherSystem ThisSystem()
{
    SLauncherSystem system;
    system.newEnough = true;
    utsname names{};
    system.is64Bit = uname(&names) == 0 && MachineIs64Bit(names.machine);
    system.programFolder = RunningProgramFolder();
    return system;
}
