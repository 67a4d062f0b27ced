// A conversion: the run of the window's Convert button on a terminal, one input or several
// merged into one OUTPUT, or each input into a directory of its own in a batch.
#pragma once

#include <string>
#include <vector>

#include "cli.h"
#include "detect.h"
#include "options.h"
#include "prepare.h"
#include "readnotes.h"
#include "state.h"

namespace zanthery::cli {

// One run of the window's Convert button; true when it converted.
bool convert(const Options& options, std::vector<Input> inputs, const std::string& output,
             Console& console);
// Each INPUT converted into DIR in a run of its own, the others going on where one fails.
int convertAll(const Options& options, Console& console);

// The format to read an input opened as LOADFILE as, with what the user should know of the
// choice on standard error: the format --from names or the one its content and name choose,
// and that a start address given is not used where the input carries its own addresses.
// The warnings it gave, and a fallback to raw binary, count in `warned`.
const Format& chooseInput(const Options& options, const Input& input, const Detection& content,
                          Console& console, int& warned);
// The inputs read, merged and shaped as a conversion would, outside a run, for --info, --diff
// and the names a batch writes: the prepare step with the formats chooseInput chooses, each read
// told of on `console` as it is done. The last input stays open; an IoError passes on.
Prepared prepareInputs(const Options& options, const std::vector<Input>& inputs, Console& console,
                       EmptyImage empty);
// What the user should know of a read beyond the run's lines, from what it noted: what a plain
// hex read skipped that may have spelt data, the bytes a crop dropped while reading and the
// sector's padding a header's length left unread (notes, not for `quiet`), the text left unread
// after an end record, where a failed read stopped and its record started, and the option that
// reads an input that failed at a bound of the image.
void tellOfTheRead(const std::string& name, const Format* format, const ReadNotes& notes,
                   bool quiet, Console& console);

// A failure of the file layer as the messages say it, standard input by that name.
std::string ioErrorText(const IoError& error);

}  // namespace zanthery::cli
