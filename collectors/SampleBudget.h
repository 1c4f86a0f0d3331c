#pragma once

#include <QtGlobal>

#include <vector>

class StatCollector;

// The most memory that the samples of one server take, whatever its agent sends: the slots of its
// collectors' and items' rings, and the records of the items' history rings. A ring that would grow beyond
// it first makes room by releasing rings that the window needs less than itself, the history of figures not
// on screen first; what still does not fit is dropped, and said once.
//
// A computer's whole history, every one of the eight modes full for 50 interfaces, 30 volumes, 30 disks and
// 100 sensors with the processor (one set of rings however many processors), memory and load figures, takes
// 58 MiB here (SampleBoundTest fills one); the bound is twice as much and a little more. A server holds its
// whole history only once a details page of each statistic has been open; ten servers at the bound hold
// 1.25 GiB.
class SampleBudget {
public:
    static constexpr qint64 kServerBound = qint64(128) << 20;

    // How much the window needs a ring, the least first: a ring is released only to make room for one that
    // stands higher. History is shown on a details page, live figures on the panels.
    enum class Standing { HiddenHistory, HiddenLive, ShownHistory, ShownLive };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Whether the window shows the collector's figures.
        virtual bool sampleBudgetShows(const StatCollector& collector) const = 0;
        // A sample was dropped for want of room; told once until the budget counts no collector.
        virtual void sampleBudgetDroppedSamples() {}
    };

    explicit SampleBudget(Delegate& delegate, qint64 bound = kServerBound);
    ~SampleBudget();
    SampleBudget(const SampleBudget&) = delete;
    SampleBudget& operator=(const SampleBudget&) = delete;

    qint64 bound() const { return m_bound; }
    qint64 held() const { return m_held; }
    bool shows(const StatCollector& collector) const { return m_delegate.sampleBudgetShows(collector); }

    // The collectors whose rings count here; their rings are released in this order.
    void add(StatCollector* collector);
    void remove(StatCollector* collector);

    bool hasRoom(qint64 bytes) const { return m_held + bytes <= m_bound; }
    // Makes room for `bytes` more of a ring that stands so by releasing rings that stand lower; false when
    // that is not enough, and then the ring must not grow.
    bool makeRoom(qint64 bytes, Standing standing);
    // Bytes taken, or given back when negative.
    void count(qint64 bytes) { m_held += bytes; }

private:
    Delegate& m_delegate;
    qint64 m_bound;
    qint64 m_held = 0;
    std::vector<StatCollector*> m_collectors;
    bool m_dropReported = false;
};
