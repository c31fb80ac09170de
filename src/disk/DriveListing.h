#pragma once

#include "disk/DiskTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace disk {

// Lists the drives on a thread of its own, so that whoever asks can stop
// waiting: a hung network drive keeps its listing thread, never the asker.
// One listing runs at a time; who asks while it runs waits for that one.
// A listing that never ends is left behind, holding only its own copy of
// the lister: the lister must own everything it uses.
class CDriveListing
{
public:
    using Lister = std::function<std::vector<tagDriveInfo>()>;

    explicit CDriveListing(Lister lister);
    // Cancels every wait.
    ~CDriveListing();

    CDriveListing(const CDriveListing &) = delete;
    CDriveListing &operator=(const CDriveListing &) = delete;

    // The drives of a listing that ended after this call; absent when none
    // ended within waitMs (negative: no limit), after cancel(), or when no
    // thread could be started.
    std::optional<std::vector<tagDriveInfo>> list(int waitMs = -1);
    // Every wait, present and future, ends at once without drives.
    void cancel();

private:
    struct tagState;
    std::shared_ptr<tagState> m_state;
    Lister m_lister;
};

} // namespace disk
