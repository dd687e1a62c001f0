#pragma once

#include <vector>

#include "actions/action_line.h"
#include "engine/job.h"

namespace calimor::engine {

// The check jobs of lines to check: one job of type 12 per computer named by the lines (their
// computers joined by ","), in the order computers first appear, holding the action ids, title
// ids, description ids and user kinds of every line that names the computer, each list joined
// by the list separator. The jobs have no window yet.
std::vector<Job> checkJobsOf(const LineList& lines);

}  // namespace calimor::engine
