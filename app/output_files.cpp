/*
 * Decides whether a run may write its outputs where it was told to, going by where each file is
 * and by the first bytes already in it. The places of the files to be read are gathered first.
 * Each output is then inspected, placed, compared with those reads and with the outputs accepted
 * before it, and last matched against its own kind. The first failure ends the check with its
 * message.
 */
#include "app/output_files.h"

#include "app/dumps.h"
#include "machine/named_files.h"
#include "machine/quoted.h"
#include "replay/recording.h"

#include <algorithm>

namespace {

// One head length serves every kind: the larger of the two mark sizes, so that holdsKind can test
// the same bytes for a recording or for a dump.
constexpr size_t MARK_BYTES = std::max(DUMP_MARK_BYTES, RECORDING_MARK_BYTES);

bool holdsKind(OutputKind kind, const std::string& head) {
    switch (kind) {
    case OutputKind::Recording:
        return startsAsRecording(head);
    case OutputKind::StateDump:
        return startsAsStateDump(head);
    case OutputKind::ScreenDump:
        return startsAsScreenDump(head);
    }
    return false;
}

const char* kindName(OutputKind kind) {
    switch (kind) {
    case OutputKind::Recording:
        return "a recording";
    case OutputKind::StateDump:
        return "a state dump";
    case OutputKind::ScreenDump:
        return "a screen dump";
    }
    return "";
}

} // namespace

bool checkOutputFiles(const std::vector<OutputFile>& outputs, const std::vector<ReadFile>& reads,
                      bool overwrite, std::string& error) {
    // The two lists run in parallel: index i is the same file in both, so a file without a place
    // is left out of both.
    std::vector<FilePlace> readPlaces;
    std::vector<const char*> readWhat;
    for (const ReadFile& read : reads) {
        FilePlace place;
        if (placeOf(read.path, place)) {
            readPlaces.push_back(place);
            readWhat.push_back(read.what);
        }
    }
    std::vector<FilePlace> written;
    std::vector<const char*> writtenBy;
    for (const OutputFile& output : outputs) {
        std::string name = std::string(output.option) + " " + escaped(output.path);
        bool found = false;
        std::string head, why;
        if (!inspectOutput(output.path, MARK_BYTES, found, head, why)) {
            error = name + ": " + why;
            return false;
        }
        // The recording is made at the start and says so itself; a dump
        // into no directory would be found out only when the run is over.
        FilePlace place;
        bool placed = placeOf(output.path, place);
        if (!placed && output.kind != OutputKind::Recording) {
            error = name + ": there is no such directory";
            return false;
        }
        if (placed) {
            for (size_t i = 0; i < readPlaces.size(); i++)
                if (readPlaces[i] == place) {
                    error = name + ": that is " + readWhat[i] + ", which this run reads";
                    return false;
                }
            // Only outputs earlier in the list are here, so of two options naming one file the
            // later is refused and the earlier is named in the message.
            for (size_t i = 0; i < written.size(); i++)
                if (written[i] == place) {
                    error = name + ": the same file as " + writtenBy[i];
                    return false;
                }
            written.push_back(place);
            writtenBy.push_back(output.option);
        }
        // An empty file holds nothing to lose.
        if (found && !head.empty() && !overwrite && !holdsKind(output.kind, head)) {
            // --overwrite lifts this refusal alone; a clash with a read file or another output has
            // already returned above.
            error = name + ": the file there is not " + kindName(output.kind) +
                    " (--overwrite replaces it)";
            return false;
        }
    }
    return true;
}
