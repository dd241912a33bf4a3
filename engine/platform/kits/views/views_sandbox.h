#pragma once

// The views kit on a machine with no share or compose sheets: a sheet is a dialog ("Cancel" or
// "Share"/"Post"), and each outcome is recorded as a JSON line in "social/posts.jsonl" under the
// sandbox's caches folder, a picture shared with it beside it as "social/<n>.png" (n its line).
// The run's answers (--platform-sandbox, member "views") can finish or cancel the sheets without
// asking, say the social framework is missing ("canShare") or that the application has no root
// view controller ("rootView"). Main thread only.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Plinth
{
namespace Kits
{
class Image;

struct ViewsAnswers
{
    // "ask", "done" or "cancel".
    std::string share = "ask";
    std::string compose = "ask";
    bool canShare = true;
    bool rootView = true;
};

// The answers in the member; wrong types and unknown words are logged and give the defaults.
ViewsAnswers ReadViewsAnswers(const Json::Value& member);

// What a sheet posted, as its line records it.
struct PostRecord
{
    // "share" or "tweet".
    std::string kind;
    bool completed = false;
    std::string text;
    std::string subject;
    std::string url;
    const Image* image = nullptr;
};

class ViewsSandbox
{
public:
    using Finished = std::function<void(bool completed)>;

    static ViewsSandbox& Get();

    // The run's answers are read at first use unless set here.
    void SetAnswers(const ViewsAnswers& answers);
    const ViewsAnswers& GetAnswers();
    // Forgets the answers and any sheet still open (its dialog answers nothing). For tests.
    void Reset();

    // Puts a sheet up as the answer ("share" or "compose") says: a dialog with "Cancel" and the
    // confirming label, or the outcome at the next pump. `finished` runs on the main thread.
    void AskSheet(const std::string& answer, const char* title, const std::string& message,
                  const char* confirmLabel, Finished finished);

    // Appends the record's line (and writes its picture, opaque); false when it could not be written.
    bool RecordPost(const PostRecord& record);
    // The file the lines go to; empty when there is no caches folder.
    static std::string PostsPath();

private:
    struct DialogAnswer;

    ViewsSandbox() = default;
    void Settle(uint64_t serial, bool completed);

    bool m_answersSet = false;
    ViewsAnswers m_answers;
    uint64_t m_nextSerial = 1;
    uint64_t m_generation = 1;
    std::map<uint64_t, Finished> m_open;
};
} // namespace Kits
} // namespace Plinth
