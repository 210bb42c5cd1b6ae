// Runs a program of the host (ffmpeg for the demo card) from an argv, never through a
// shell, and waits for it.
#pragma once

#include <string>
#include <vector>

namespace tavro {

// Answers the exit status, or -1 when the program could not start or was killed. Its
// standard output and error go to /dev/null unless TAVRO_VERBOSE is set.
int runHostProgram(const std::vector<std::string>& argv);

// Runs every argv, at most parallel at a time. Answers the number that failed.
int runHostPrograms(const std::vector<std::vector<std::string>>& jobs, int parallel);

}  // namespace tavro
