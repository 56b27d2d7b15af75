#pragma once
// Files the user keeps are written to a temporary file in the same folder,
// flushed, fsync'ed and renamed over the target. On any failure the temporary
// file is removed, the old file stays and InOutError is thrown; callers change
// their own state only after the call returns.
#include <string>
#include <string_view>

namespace bsv {

void AtomicSave(const std::string &path, std::string_view bytes);
// Encodes the UTF-8 text with EncodeFileText first.
void AtomicSaveText(const std::string &path, std::string_view utf8Text);

} // namespace bsv
