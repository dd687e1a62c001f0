/*
 * Groups check lines into one check job per computer. Each line's comma-separated computer field
 * is split, and the job of each named computer gets that line's ids and user field appended. Jobs
 * come out in the order their computer first appears.
 */
#include "engine/check_jobs.h"

#include <map>
#include <string>

#include "actions/action_record.h"

namespace calimor::engine {

std::vector<Job> checkJobsOf(const LineList& lines) {
    std::vector<Job> jobs;
    std::map<std::string, std::size_t> byComputer;
    for (const LineList::Line& line : lines) {
        std::size_t start = 0;
        const std::string& computers = line->computers;
        // The <= bound handles the segment after the last comma; empty segments are skipped, so
        // "A, B," gives A and B.
        while (start <= computers.size()) {
            std::size_t end = computers.find(',', start);
            if (end == std::string::npos) end = computers.size();
            const std::string computer = trimBlanks(computers.substr(start, end - start));
            start = end + 1;
            if (computer.empty()) continue;
            const std::string id = std::to_string(line->actionId);
            const std::string title = std::to_string(line->titleId);
            const std::string description = std::to_string(line->descriptionId);
            // Names are compared after trimming only, so "pc1" and "PC1" make two jobs.
            auto [at, isNew] = byComputer.try_emplace(computer, jobs.size());
            if (isNew) {
                Job& job = jobs.emplace_back();
                job.type = JobCheckActions;
                job.computer = computer;
                job.users = line->users;
                job.idList = id;
                job.titleIdList = title;
                job.descriptionIdList = description;
                job.actionId = line->actionId;
                job.titleId = line->titleId;
                job.descriptionId = line->descriptionId;
                continue;
            }
            Job& job = jobs[at->second];
            // Users are appended for every line, keeping the four lists parallel, item for item.
            job.users += kListSeparator + line->users;
            job.idList += kListSeparator + id;
            job.titleIdList += kListSeparator + title;
            job.descriptionIdList += kListSeparator + description;
        }
    }
    return jobs;
}

}  // namespace calimor::engine
