/*
 * Stands in for share and compose sheets: reads the run's answers, puts a sheet up as a dialog or
 * settles it unasked, and appends outcomes to a file of JSON lines. AskSheet files the callback
 * under a serial, and the dialog or a posted task later brings that serial to Settle, which runs
 * the callback. The serial travels with the generation current at the time, so Reset can cut off
 * answers still on their way. Recording is separate: RecordPost is called with the outcome and
 * keeps no state between calls.
 */
#include "engine/platform/kits/views/views_sandbox.h"

#include "engine/platform/dialog.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/platform/kits/views/image.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/platform_log.h"

#include <json/writer.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace
{
const char* const c_kit = "views";

// A missing key comes back as "ask" through the default passed in; a string outside the three
// words, such as "maybe", is caught by the check below.
std::string SheetWord(const Json::Value& member, const char* key)
{
    const std::string word = AnswerString(member, c_kit, key, "ask");
    if (word == "ask" || word == "done" || word == "cancel")
        return word;
    PlatformLog((std::string("Sandbox answers: \"views\" \"") + key + "\" is not ask, done or cancel; the default is used")
                    .c_str());
    return "ask";
}
} // namespace

ViewsAnswers ReadViewsAnswers(const Json::Value& member)
{
    ViewsAnswers answers;
    // Null passes without a log line, while a value such as the number 3 is logged and leaves
    // every answer at its default.
    if (!member.isNull() && !member.isObject())
    {
        PlatformLog("Sandbox answers: \"views\" is not an object; the defaults are used");
        return answers;
    }
    answers.share = SheetWord(member, "share");
    answers.compose = SheetWord(member, "compose");
    answers.canShare = AnswerBool(member, c_kit, "canShare", true);
    answers.rootView = AnswerBool(member, c_kit, "rootView", true);
    return answers;
}

// Serves both buttons of a sheet's dialog. It carries numbers rather than a pointer to the
// callback, so an answer that comes late finds no entry instead of a dead object.
struct ViewsSandbox::DialogAnswer
{
    uint64_t serial;
    uint64_t generation;
    void operator()(int button) const
    {
        ViewsSandbox& sandbox = ViewsSandbox::Get();
        if (generation == sandbox.m_generation)
            sandbox.Settle(serial, button == 1);
    }
    bool operator==(const DialogAnswer& other) const
    {
        return serial == other.serial && generation == other.generation;
    }
};

ViewsSandbox& ViewsSandbox::Get()
{
    static ViewsSandbox s_sandbox;
    return s_sandbox;
}

void ViewsSandbox::SetAnswers(const ViewsAnswers& answers)
{
    m_answers = answers;
    m_answersSet = true;
}

const ViewsAnswers& ViewsSandbox::GetAnswers()
{
    // Read once and kept: later changes to the sandbox answers go unseen until Reset clears the
    // flag.
    if (!m_answersSet)
    {
        m_answers = ReadViewsAnswers(SandboxAnswers::Get().Member(c_kit));
        m_answersSet = true;
    }
    return m_answers;
}

void ViewsSandbox::Reset()
{
    m_answersSet = false;
    m_answers = ViewsAnswers();
    m_open.clear();
    // The serial counter is left running, so a sheet opened after a reset never shares a serial
    // with one from before.
    ++m_generation;
}

void ViewsSandbox::AskSheet(const std::string& answer, const char* title, const std::string& message,
                            const char* confirmLabel, Finished finished)
{
    const uint64_t serial = m_nextSerial++;
    // Filed before the dialog or the task exists, so an answer finds its entry however soon it
    // comes.
    m_open[serial] = std::move(finished);
    const uint64_t generation = m_generation;
    if (answer == "done" || answer == "cancel")
    {
        const bool completed = answer == "done";
        // Posted, not called here, so the caller gets control back before `finished` runs, as it
        // would with a dialog.
        MainQueue::Get().Post([serial, generation, completed]() {
            ViewsSandbox& sandbox = ViewsSandbox::Get();
            if (generation == sandbox.m_generation)
                sandbox.Settle(serial, completed);
        });
        return;
    }
    // "Cancel" is button 0 and the confirming label button 1, which is what DialogAnswer tests
    // for.
    const DialogAnswer reply{serial, generation};
    Dialog* shown = DialogManager::GetInstance()->NewDialogWithText(
        title, message.c_str(), "Cancel", Delegate1<void, int>(reply, &DialogAnswer::operator()), confirmLabel,
        Delegate1<void, int>(reply, &DialogAnswer::operator()), true);
    (void)shown;
}

void ViewsSandbox::Settle(uint64_t serial, bool completed)
{
    auto open = m_open.find(serial);
    if (open == m_open.end())
        return;
    // Taken out of the map before it runs: the callback may open another sheet or call Reset, and
    // a second answer to this serial finds nothing.
    Finished finished = std::move(open->second);
    m_open.erase(open);
    if (finished)
        finished(completed);
}

std::string ViewsSandbox::PostsPath()
{
    const std::string caches = SandboxCachesFolder();
    return caches.empty() ? std::string() : caches + "/social/posts.jsonl";
}

bool ViewsSandbox::RecordPost(const PostRecord& record)
{
    const std::string caches = SandboxCachesFolder();
    if (caches.empty())
        return false;
    const std::string folder = caches + "/social";
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/posts.jsonl";

    // The line's number names its picture.
    size_t lines = 0;
    {
        // The inner scope closes the reader before the file is opened for appending. A missing
        // file counts no lines, so the first record is number 1; after three lines the next is 4.
        std::ifstream existing(path, std::ios::binary);
        lines = static_cast<size_t>(std::count(std::istreambuf_iterator<char>(existing),
                                               std::istreambuf_iterator<char>(), '\n'));
    }
    const size_t number = lines + 1;

    Json::Value line(Json::objectValue);
    line["kind"] = record.kind;
    line["completed"] = record.completed;
    line["text"] = record.text;
    if (!record.subject.empty())
        line["subject"] = record.subject;
    if (!record.url.empty())
        line["url"] = record.url;
    // A cancelled sheet posted nothing, so its line names no picture.
    if (record.image != nullptr && record.completed)
    {
        const std::string name = "social/" + std::to_string(number) + ".png";
        // The sheet shows the picture over nothing: what it would post has no see-through parts.
        std::vector<uint8_t> opaque = record.image->GetPixels();
        // Alpha is every fourth byte, at 3, 7, 11 and on: {10, 20, 30, 0} becomes {10, 20, 30,
        // 255}.
        for (size_t alpha = 3; alpha < opaque.size(); alpha += 4)
            opaque[alpha] = 255;
        std::string error;
        // A picture that cannot be written costs the line its "image" key, not the record itself.
        if (Linux::WritePngRGBA(caches + "/" + name, opaque.data(), record.image->GetWidth(),
                                record.image->GetHeight(), &error))
            line["image"] = name;
        else
            PlatformLog(("Sandbox views: " + error).c_str());
    }
    // One line per record: the writer escapes every control character, so no text ends a line.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, line) + "\n";
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
    // Closed before the check, so that an error in flushing the buffered line also counts as a
    // failure.
    out.close();
    if (!out)
    {
        PlatformLog(("Sandbox views: " + path + " cannot be written").c_str());
        return false;
    }
    ::chmod(path.c_str(), 0600);
    return true;
}
} // namespace Kits
} // namespace Plinth
