/*
 * Offers a memory page that the kernel leaves missing until letGo() fills it. Registering the page
 * with userfaultfd puts a thread that touches it to sleep and queues an event, which
 * waitForReader() takes.
 */
#include "HeldBytes.h"

#include "TestSupport.h"

#include <cerrno>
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

// Longer content is cut: of 5000 bytes, 4096 stay with pages of that size.
HeldBytes::HeldBytes(const QByteArray& content) : m_content(content.left(qsizetype(pageSize))) {
    m_faults = int(syscall(SYS_userfaultfd, O_CLOEXEC));
    // The kernel wants this handshake before other requests on the descriptor.
    uffdio_api api{UFFD_API, 0, 0};
    if (m_faults < 0 || ioctl(m_faults, UFFDIO_API, &api) != 0) {
        m_failure = "no userfaultfd: " + qt_error_string(errno);
        return;
    }
    // An anonymous mapping has no page behind it until first touched, so nothing here may touch it
    // before the registration.
    void* page = mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_page = page == MAP_FAILED ? nullptr : static_cast<char*>(page);
    uffdio_register faulting{
        {reinterpret_cast<unsigned long>(m_page), pageSize}, UFFDIO_REGISTER_MODE_MISSING, 0};
    if (!m_page || ioctl(m_faults, UFFDIO_REGISTER, &faulting) != 0)
        m_failure = "no page of missing content: " + qt_error_string(errno);
}

HeldBytes::~HeldBytes() {
    // Wakes the reader while the page is still mapped. Arrays from bytes() point into the page and
    // must not be read after this.
    letGo();
    if (m_page)
        munmap(m_page, pageSize);
    if (m_faults >= 0)
        close(m_faults);
}

QByteArray HeldBytes::bytes() const {
    return QByteArray::fromRawData(m_page, m_content.size());
}

bool HeldBytes::waitForReader() {
    pollfd fault{m_faults, POLLIN, 0};
    uffd_msg message{};
    // Taking the event does not wake the reader. A second call would wait for another fault.
    return m_failure.isEmpty() && poll(&fault, 1, TestSupport::patienceMs) == 1 &&
           read(m_faults, &message, sizeof message) == sizeof message &&
           message.event == UFFD_EVENT_PAGEFAULT;
}

void HeldBytes::letGo() {
    const std::lock_guard lock(m_mutex);
    if (std::exchange(m_letGo, true) || !m_failure.isEmpty())
        return;
    QByteArray filled = m_content;
    filled.resize(qsizetype(pageSize), '\0');
    // Puts the page in place as a whole and wakes its readers. The kernel copies whole pages only,
    // hence the padding with zeros.
    uffdio_copy copy{reinterpret_cast<unsigned long>(m_page),
                     reinterpret_cast<unsigned long>(filled.constData()), pageSize, 0, 0};
    ioctl(m_faults, UFFDIO_COPY, &copy);
}
