// Merging the output folders of the shards of one study into the folder
// that one unsharded run writes.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

namespace study {

// The default merged folder: the shards' common name without its
// ".shard-K-of-N" (what a shard's default output folder ends in); empty
// when the names do not share one.
std::filesystem::path merged_name(const std::vector<std::filesystem::path>& shards);

// A stop signal ended the merge; nothing was written.
struct Interrupted {};

// Writes the merged folder (through a staging folder, as a run does).
// Throws StudyError when the folders are not the complete set of shards of
// one run of one study, each file as its run wrote it; std::runtime_error on
// a file fault; Interrupted once `stop` is set.
void merge(const std::vector<std::filesystem::path>& shards, const std::filesystem::path& output,
           const std::atomic<int>* stop = nullptr);

// The shard suffix of a default output folder: ".shard-2-of-3".
std::string shard_suffix(std::int64_t index, std::int64_t count);

}  // namespace study
