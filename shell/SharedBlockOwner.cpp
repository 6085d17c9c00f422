/*
 * Creates a named POSIX shared memory object, maps it for writing and stores colours at byte
 * offsets in it. A failed step in the constructor leaves the view null, which IsOpen reports; the
 * destructor undoes only the steps that succeeded.
 */
#include "shell/SharedBlockOwner.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr size_t kBlockSize = 352;
}

SharedBlockOwner::SharedBlockOwner(long long handle)
    : m_name("/GlobalMemoryVariantOf" + std::to_string(handle))
{
    m_fd = shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    if (ftruncate(m_fd, kBlockSize) != 0)
        return;
    void* view = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (view != MAP_FAILED)
        m_view = view;
}

SharedBlockOwner::~SharedBlockOwner()
{
    if (m_view)
        munmap(m_view, kBlockSize);
    if (m_fd >= 0) {
        close(m_fd);
        shm_unlink(m_name.c_str());
    }
}

void SharedBlockOwner::WriteColor(int offset, const QColor& color)
{
    // Four bytes must fit, so 348 is the last accepted offset.
    if (!m_view || offset < 0 || offset + 4 > static_cast<int>(kBlockSize))
        return;
    // Red goes in the lowest byte: 204, 228, 247 becomes 0x00F7E4CC.
    const uint32_t value = static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8)
        | (static_cast<uint32_t>(color.blue()) << 16);
    std::memcpy(static_cast<char*>(m_view) + offset, &value, sizeof value);
}
