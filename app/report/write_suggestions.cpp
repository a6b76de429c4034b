/*
 * Delivers two finished fragments to the user. Relocations are printed in either mode, while call
 * targets are printed only when there is no configuration path and otherwise go to the file alone.
 * The file's whole text is built in memory first and handed over in one checked write, whose
 * result decides which message follows.
 */
#include "app/report/suggestions.h"

#include "console/host/checked_file.h"

namespace {

// Appending a null pointer to a std::string is undefined, so null becomes an empty text here.
const char* text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

void write_suggestions(const char* program, const char* stop_reason, const std::string& config_path,
                       const std::string& relocations, const std::string& call_targets,
                       std::FILE* out, std::FILE* err) {
    if (!relocations.empty()) {
        std::fprintf(out,
                     "run-time copies of image code below the load address (candidate "
                     "relocations):\n%s",
                     relocations.c_str());
    }
    if (config_path.empty()) {
        if (!call_targets.empty()) {
            std::fprintf(out,
                         "call targets discovery never reached (--suggest-config FILE "
                         "writes this as TOML):\n%s",
                         call_targets.c_str());
        }
        return;
    }
    // This header and the notes below start with # so that TOML reads them as comments. Neither
    // program nor stop_reason may contain a newline, or the rest of the text would fall outside
    // the comment.
    std::string text = "# Suggested by ";
    text += text_or_empty(program);
    text += " from a run that stopped: ";
    text += text_or_empty(stop_reason);
    text += ".\n";
    if (relocations.empty() && call_targets.empty()) {
        text += "# Nothing to add: every call target this run reached was already translated.\n";
    }
    text += call_targets;
    if (!relocations.empty()) {
        text += "\n# Regions the program copied out of the image and ran from somewhere else.\n";
        text += relocations;
    }
    // A file that could not be written to the end is not announced as written, and the file
    // that was there stays.
    std::string error;
    if (!korvid::host::write_file_checked(config_path, text.data(), text.size(), error)) {
        std::fprintf(err, "cannot write %s\n", config_path.c_str());
        return;
    }
    std::fprintf(out, "wrote %s: %s\n", config_path.c_str(),
                 relocations.empty() && call_targets.empty()
                     ? "nothing to add"
                     : "config to paste into the game's TOML, then rebuild");
}
