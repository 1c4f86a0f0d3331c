#pragma once

#include <QWidget>

#include <vector>

// A horizontal bar split into one coloured segment per partition of a drive, in the order given: the last
// partition yellow at the right, then purple, orange, red, green, and blue for the sixth from the end and
// all before it.
class DiskSizesBarGraph : public QWidget {
    Q_OBJECT

public:
    explicit DiskSizesBarGraph(QWidget* parent = nullptr);

    // The partitions' sizes in bytes; sizes that are not finite or below 0 count as 0.
    std::vector<double> data;
    // The sum of the sizes, set at every drawing.
    double totalSize = 0;

    struct Segment {
        const char* image;
        // From the left edge to the end of the partition.
        double width;
    };
    // The bars to draw, first to last; none when the sizes add up to nothing.
    static std::vector<Segment> segments(const std::vector<double>& sizes, double viewWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};
