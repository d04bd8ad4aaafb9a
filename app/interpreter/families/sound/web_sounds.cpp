// The run's web sounds (see sound_commands.h): one download per address,
// the uses that wait for it, and the stream once it is there.
#include <map>
#include <string>
#include <vector>

#include "app/interpreter/families/sound/sound_commands.h"
#include "app/interpreter/statements_state.h"
#include "runtime/core/convert.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"

namespace {

// Uses hold numbers and texts copied out of their values: nothing here
// keeps a collected value across frames.
struct WebDownload {
    // Stays -1 until Sound_WebArrived stores a stream, the same answer Sound_WebStream gives for
    // an address with no entry.
    double stream = -1;
    std::vector<SoundWebUse> waiting;
};

std::map<std::string, WebDownload>& Downloads() {
    static std::map<std::string, WebDownload> downloads;
    return downloads;
}

}  // namespace

void SoundWebUse::Set(const NameIdRecord& variable, const RValue& value) {
    // Only the address of the variable's record is kept, so that record must outlive the use.
    Setting setting{&variable, value.Kind() == VALUE_STRING, 0, {}};
    if (setting.text) setting.chars = Stmt_TextOf(&value);
    else setting.number = RValue_ToReal(&value);
    m_settings.push_back(std::move(setting));
}

void SoundWebUse::ApplyTo(CInstance* downloader) const {
    // Applied in the order they were set: of two settings for one variable, the later wins.
    for (const Setting& s : m_settings)
        Stmt_Set(downloader, *s.variable, s.text ? Stmt_Text(s.chars) : RValue(s.number));
}

double Sound_WebStream(const std::string& address) {
    // A lookup with [] would add an entry here, and Sound_WebFetch would then queue uses without
    // making a downloader.
    const auto found = Downloads().find(address);
    return found == Downloads().end() ? -1 : found->second.stream;
}

void Sound_WebFetch(CInstance* self, CInstance* other, const std::string& address, const SoundWebUse& use,
                    const NameIdRecord& holder) {
    const auto found = Downloads().find(address);
    if (found != Downloads().end()) {
        // Here `holder` is left unwritten, since no instance is made.
        found->second.waiting.push_back(use);
        return;
    }
    const RValue made = Stmt_Call(kxl_Script_instance_create, self, other,
                                  {RValue(0), RValue(0), RValue(double(kObjectObjGetAudio))});
    Stmt_Set(self, holder, made);
    CInstance* downloader = Instance_FindById(RValue_ToInt32(&made));
    if (!downloader) return;
    // Entered only once the downloader exists, so after a failed creation the next fetch tries
    // again. The first use goes straight to the downloader and never into `waiting`.
    Downloads()[address];
    Stmt_Set(downloader, g_var_index, Stmt_Text(address));
    use.ApplyTo(downloader);
}

std::vector<SoundWebUse> Sound_WebArrived(const std::string& address, double stream) {
    WebDownload& download = Downloads()[address];
    download.stream = stream;
    std::vector<SoundWebUse> waiting;
    // Empties the entry's list, so each waiting use is handed out once, while the entry keeps the
    // stream for later lookups.
    waiting.swap(download.waiting);
    return waiting;
}

// Uses still waiting are dropped with the entry, and the next fetch of the address makes a new
// downloader.
void Sound_WebGone(const std::string& address) { Downloads().erase(address); }

void Sound_ForgetWebSounds() { Downloads().clear(); }
