#include "app/report/suggestions.h"

namespace {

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
    std::FILE* file = std::fopen(config_path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(err, "cannot write %s\n", config_path.c_str());
        return;
    }
    std::fprintf(file, "# Suggested by %s from a run that stopped: %s.\n", text_or_empty(program),
                 text_or_empty(stop_reason));
    if (relocations.empty() && call_targets.empty()) {
        std::fputs("# Nothing to add: every call target this run reached was already translated.\n",
                   file);
    }
    std::fputs(call_targets.c_str(), file);
    if (!relocations.empty()) {
        std::fputs("\n# Regions the program copied out of the image and ran from somewhere else.\n",
                   file);
        std::fputs(relocations.c_str(), file);
    }
    // A file that could not be written to the end is not announced as written.
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        std::fprintf(err, "cannot write %s\n", config_path.c_str());
        return;
    }
    std::fprintf(out, "wrote %s: %s\n", config_path.c_str(),
                 relocations.empty() && call_targets.empty()
                     ? "nothing to add"
                     : "config to paste into the game's TOML, then rebuild");
}
