#pragma once

#include <QString>

// One data disk as the disk-swap logic sees it: where it is, what it is
// called, its role, whether it is full, and the space figures that decided so.
class tagDiskStat
{
public:
    virtual ~tagDiskStat() = default;

    QString root;       // "D:\\" or "D:/"
    QString label;      // volume label
    int state = -1;     // role code 1, 2 or 3 (3: seen for the first time)
    int full = -1;      // 0 room left, 1 at or below the limit, 2 and 3 set by the swap logic
    double limit = -1.0; // gigabytes
    double free = -1.0;  // gigabytes
    double total = -1.0; // gigabytes

    bool isSet() const { return state != -1 || full != -1 || !root.isEmpty(); }
    bool operator==(const tagDiskStat &o) const
    {
        return root == o.root && label == o.label && state == o.state && full == o.full && limit == o.limit
               && free == o.free && total == o.total;
    }
};
