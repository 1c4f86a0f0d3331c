/*
 * Gives each run its own thread and keeps a list of them until they are joined. start() puts an
 * entry in the shared registry, the thread raises the entry's flag when its work is done, and a
 * later start() joins it. postToMainThread() goes through one mailbox object living in the
 * application's thread. The registry's mutex guards both the list and the mailbox.
 */
#include "nettools/RunThreads.h"

#include "nettools/NetworkRun.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <list>
#include <mutex>
#include <thread>

namespace RunThreads {
namespace {

struct Entry {
    // Weak, so the list does not prolong the life of a run whose thread has let it go.
    std::weak_ptr<NetworkRun> run;
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;
};

struct Registry {
    std::mutex mutex;
    std::list<Entry> entries;
    // The main thread's receiver of the reports; it goes with the application object.
    QObject* mailbox = nullptr;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

void joinFinished(Registry& threads) {
    std::lock_guard lock(threads.mutex);
    for (auto entry = threads.entries.begin(); entry != threads.entries.end();) {
        if (entry->finished->load()) {
            entry->thread.join();
            entry = threads.entries.erase(entry);
        } else {
            ++entry;
        }
    }
}

void stopAll() {
    Registry& threads = registry();
    std::list<Entry> entries;
    {
        std::lock_guard lock(threads.mutex);
        // The list is taken out under the lock but joined without it: a working thread that posts
        // needs the same mutex in mailbox(), so joining while holding it would deadlock.
        entries.swap(threads.entries);
    }
    for (Entry& entry : entries) {
        if (const std::shared_ptr<NetworkRun> run = entry.run.lock())
            run->cancel();
    }
    // All runs were cancelled first, so they wind down side by side. The mailbox goes after the
    // last join because threads may post until then.
    for (Entry& entry : entries)
        entry.thread.join();
    delete threads.mailbox;
    threads.mailbox = nullptr;
}

QObject* mailbox() {
    Registry& threads = registry();
    std::lock_guard lock(threads.mutex);
    if (!threads.mailbox) {
        Q_ASSERT(QCoreApplication::instance());
        threads.mailbox = new QObject;
        threads.mailbox->moveToThread(QCoreApplication::instance()->thread());
        qAddPostRoutine(stopAll);
    }
    return threads.mailbox;
}

} // namespace

void start(std::shared_ptr<NetworkRun> run, std::function<void()> work) {
    Registry& threads = registry();
    mailbox();
    joinFinished(threads);
    Entry entry;
    entry.run = run;
    entry.thread =
        std::thread([run = std::move(run), work = std::move(work), finished = entry.finished]() mutable {
            work();
            run.reset();
            finished->store(true);
        });
    std::lock_guard lock(threads.mutex);
    threads.entries.push_back(std::move(entry));
}

void postToMainThread(std::function<void()> function) {
    QMetaObject::invokeMethod(mailbox(), std::move(function), Qt::QueuedConnection);
}

} // namespace RunThreads
