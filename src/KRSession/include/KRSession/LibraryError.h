#pragma once

namespace kr::session {

// What went wrong with the session library's store, for its one warning.
enum class LibraryError {
    // The object store could not be opened; sessions are kept as files.
    storeUnavailable,
    // The object store is damaged and was left as it is; sessions are kept as files.
    storeDamaged,
    // The object store opened but its sessions cannot be read; it was left as
    // it is and sessions are kept as files.
    storeUnreadable,
    // A change did not reach the store.
    writeFailed,
    // The store refused a session; it was kept as a file in the sessions folder.
    writeKeptAsFile,
};

} // namespace kr::session
