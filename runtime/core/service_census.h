// The census of service tables. A service table is a struct of function
// pointers through which a lower area reaches a service that an area above it
// (or one built later) provides; every entry starts at a working default and
// the owner fills it from its install function. Each table is listed here by
// the module that defines it, as the program starts, so no table escapes the
// program's start-up check, which sees which entries still hold their
// defaults after the composition root ran. Assigning a value-initialised
// table (`g_XServices = {}`) puts every default back, as tests do.
//
// An entry is "at its default" when its bytes equal those of the table's
// default-constructed value. Only tables made of function pointers can be
// listed: the census compares them entry by entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

using ServiceEntry = void (*)();

struct ServiceTableView {
    const char* name;
    const void* live;      // the table the program uses
    const void* defaults;  // a value-initialised copy of its type
    size_t entries;
    // The composition root's row that listed the table last; "" when it was
    // listed outside the root (a module listing its own defaults).
    const char* listedBy = "";
};

// Lists a table (or lists it again: the same live table is kept once).
void ServiceCensus_AddTable(const ServiceTableView& view);

template <class Table>
void ServiceCensus_Add(const char* name, const Table& live) {
    static_assert(std::is_trivially_copyable_v<Table> && sizeof(Table) % sizeof(ServiceEntry) == 0,
                  "a service table holds function pointers only");
    static const Table defaults{};
    ServiceCensus_AddTable({name, &live, &defaults, sizeof(Table) / sizeof(ServiceEntry)});
}

// The row the composition root runs now (null between rows): tables listed
// meanwhile are attributed to it.
void ServiceCensus_SetLister(const char* row);

// Every listed table, in the order they were first listed.
const std::vector<ServiceTableView>& ServiceCensus_Tables();
// The positions of the entries of a listed table that still hold their defaults.
std::vector<size_t> ServiceCensus_EntriesAtDefault(const ServiceTableView& view);

// The position of a table's entry, for naming entries in checks.
template <class Table, class Entry>
size_t ServiceCensus_Position(Entry Table::*member) {
    static const Table table{};
    return size_t(reinterpret_cast<const char*>(&(table.*member)) - reinterpret_cast<const char*>(&table)) /
           sizeof(ServiceEntry);
}
