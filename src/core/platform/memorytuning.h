#pragma once

namespace selvin {

// The views hold whole tables in blocks of a megabyte and give them back on every reopen
// (each change of the server root). With glibc's adaptive threshold such blocks soon come
// from the main heap and stay resident after they are freed; a fixed threshold keeps them
// mapped on their own, so a closed table's memory returns to the system. No-op elsewhere.
void keepLargeBlocksReturnable();

// Gives memory freed inside the process back to the system, once a large read is over.
// No-op elsewhere.
void returnFreedMemory();

} // namespace selvin
