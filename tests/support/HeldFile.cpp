#include "HeldFile.h"

#include "TestSupport.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));

} // namespace

HeldFile::HeldFile(const QString& path) {
    m_faults = int(syscall(SYS_userfaultfd, O_CLOEXEC));
    uffdio_api api{UFFD_API, 0, 0};
    if (m_faults < 0 || ioctl(m_faults, UFFDIO_API, &api) != 0) {
        m_failure = "no userfaultfd: " + qt_error_string(errno);
        return;
    }
    void* page = mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_page = page == MAP_FAILED ? nullptr : static_cast<char*>(page);
    uffdio_register faulting{
        {reinterpret_cast<unsigned long>(m_page), pageSize}, UFFDIO_REGISTER_MODE_MISSING, 0};
    if (!m_page || ioctl(m_faults, UFFDIO_REGISTER, &faulting) != 0) {
        m_failure = "no page of missing content: " + qt_error_string(errno);
        return;
    }
    m_file = open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (m_file < 0) {
        m_failure = "cannot open the file: " + qt_error_string(errno);
        return;
    }
    m_writer = std::thread([this] { (void)!write(m_file, m_page, 1); });
    m_patience = std::thread([this] {
        std::unique_lock lock(m_mutex);
        m_releasing.wait_for(lock, std::chrono::milliseconds(TestSupport::patienceMs),
                             [this] { return m_released.load(); });
        lock.unlock();
        release();
    });
    // Held once the write waits for the page.
    pollfd fault{m_faults, POLLIN, 0};
    uffd_msg message{};
    if (poll(&fault, 1, TestSupport::patienceMs) != 1 ||
        read(m_faults, &message, sizeof message) != sizeof message || message.event != UFFD_EVENT_PAGEFAULT)
        m_failure = "the write did not wait for its page";
}

HeldFile::~HeldFile() {
    release();
    if (m_patience.joinable())
        m_patience.join();
    if (m_writer.joinable())
        m_writer.join();
    if (m_file >= 0)
        close(m_file);
    if (m_page)
        munmap(m_page, pageSize);
    if (m_faults >= 0)
        close(m_faults);
}

void HeldFile::release() {
    const std::lock_guard lock(m_mutex);
    if (m_released.exchange(true) || !m_page)
        return;
    uffdio_zeropage zeros{{reinterpret_cast<unsigned long>(m_page), pageSize}, 0, 0};
    ioctl(m_faults, UFFDIO_ZEROPAGE, &zeros);
    m_releasing.notify_all();
}
