// The synthetic companies of presenze-devserver: large months and offices of many companies
// for the benchmarks.

#pragma once

#include "store.h"

#include <cstdint>
#include <vector>

// A company of `employees` employees for benchmarks, the same for the same `seed`: each
// employee has 3 to 10 causali of contract `ccnl` (which needs at least 10 causali, the
// first of type 1) with hours on a few days; a few are hired or leave mid-month, are
// locked, notes-only or have editable workable hours. The company has three productive
// units over which the employees are spread.
TSrvCompany syntheticCompany(int codice, int employees, std::uint32_t seed,
                             const TSrvContract& ccnl);

// An office of `companies` small companies, codes from `firstCode` on, each with one productive
// unit and `employees` employees of contract `ccnl`; the same for the same `seed`.
std::vector<TSrvCompany> syntheticOffice(int companies, int employees, int firstCode,
                                         std::uint32_t seed, const TSrvContract& ccnl);
