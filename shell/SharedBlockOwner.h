#pragma once

#include <QColor>
#include <string>

// The host's side of the shared block: created before any module loads, filled with the
// display colours, removed when the host ends.
class SharedBlockOwner {
public:
    explicit SharedBlockOwner(long long handle);
    ~SharedBlockOwner();
    SharedBlockOwner(const SharedBlockOwner&) = delete;
    SharedBlockOwner& operator=(const SharedBlockOwner&) = delete;

    bool IsOpen() const { return m_view != nullptr; }
    void WriteColor(int offset, const QColor& color);  // as 0x00BBGGRR

private:
    std::string m_name;
    int m_fd = -1;
    void* m_view = nullptr;
};
