#pragma once

#include <optional>
#include <string>

// A load allocates tens of thousands of small blocks from fresh memory (the scan's tables, the
// sort keys, the tree's nodes). In 4 KiB pages that is a page fault every few dozen blocks, and on
// a virtual machine each fault is a trip to the hypervisor; with the heap in transparent huge
// pages a 1,000,000-line map loads with a seventh of the faults and a fifth less time. glibc puts
// its heap in huge pages when its tunable glibc.malloc.hugetlb is 1, and reads its tunables only
// as a program starts.

// GLIBC_TUNABLES for a process that started with current (null: unset) and shall have its heap in
// huge pages; nothing when current already decides glibc.malloc.hugetlb, either way.
std::optional<std::string> TunablesWithHugePageHeap(const char *current);

// Whether starting again with the heap in huge pages can pay for itself: the start again costs
// a few milliseconds (the libraries loaded twice), which only a large load wins back. False when
// the arguments (argv[1] on, up to the null) name a file and every file they name is smaller
// than HugePageHeapMinBytes, with an opcclient.conf beside it (if any) smaller than
// HugePageHeapMinConfigurationBytes; true when one names a larger file or sits beside a larger
// configuration, or none names a file at all (the window then opens the map it remembers, which
// may be large). The configuration's bound is the lower: its load takes a tree of libxml2's and
// a record of every node, some twenty times the file in small blocks.
constexpr unsigned long long HugePageHeapMinBytes = 16ull << 20;
constexpr unsigned long long HugePageHeapMinConfigurationBytes = 2ull << 20;
bool HugePageHeapCanPay(char **argv);

// Starts this program again in place, with the same arguments and its heap in huge pages, unless
// it already runs so, its environment decided otherwise or it cannot pay (HugePageHeapCanPay).
// Called first in main(); where the program cannot be started again, and on systems without
// glibc, it returns and the program goes on as it is.
void RestartWithHugePageHeap(char **argv);
