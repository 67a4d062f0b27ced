// How a writer opens and closes its files. A writer writes the parts in use and sets SAVED or
// leaves its text in EXITREASON.
#pragma once

#include <cstdint>
#include <string>

namespace zanthery {

// Closes an open output file, which puts it in place (or holds it complete until the run puts
// all its files in place), and creates `SAFEFILENAME`, whose old file stays as it is until then. A
// failed create leaves SAVEFILEOPEN false and its reason in SAVEFILEERROR; a failure to close the
// previous file escapes as IoError.
void OPENSAVEFILE(const std::string& SAFEFILENAME);

// Opens the file of part `part`, named by PARTFILENAME. Where it can't be created the writer
// fails: SAVED false and EXITREASON `failure` followed by the name; the result is then false.
// Part 1 first checks that no two parts share a name, and fails the writer where two do.
bool OPENPARTFILE(int32_t part, const std::string& failure);
// Opens the one file of a writer that puts every part into the chosen name; where it can't be
// created the writer fails with SAVED false and EXITREASON `failure`.
bool OPENCHOSENFILE(const std::string& failure);
// Closes the output file a writer has finished, putting it in place, or holding it complete
// until the run puts all its files in place.
void CLOSESAVEFILE();

}  // namespace zanthery
