#pragma once

#include <QObject>
#include <QStringList>

class QSocketNotifier;

// The changes in one folder as the system tells them (inotify), by the names of its entries: a file made,
// renamed in or out, removed, or written in place, which a watch of the folder sees without a watch of
// each file. Qt's file watcher tells only that something changed, so that all the folder would have to be
// looked at again, and why a watch failed only by printing it. Used on one thread: the one that watches.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder at the path, in place of any watched before; 0, or the system's error number.
    int watch(const QString& path);
    bool isWatching() const { return m_watch >= 0; }
    // The error in words that lead the user to its cause.
    static QString describe(int error);

signals:
    // Names of entries that changed, each once for the changes read together.
    void entriesChanged(const QStringList& names);
    // What changed is not all told: changes were lost, or the folder itself went or was renamed.
    void lost();

private:
    void read();

    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier* m_notifier = nullptr;
};
