#include "OptionLanguageButton.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

gloam::Sequence OptionLanguageButton::Tapped() {
    Sound->clip = touchSound;
    Sound->PlayOneShot(touchSound, 1.0f);
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    // The screen is covered now; switch the groups in a fixed order, Russian first.
    RUS->setActive(language_ == game::Language::Russian);
    ENG->setActive(language_ == game::Language::English);
    POR->setActive(language_ == game::Language::Portuguese);
    gloam::settingsStore().setInt(game::Keys::NewLeng, language_);
    FadeInOut::set(-1, 0.5f);
}
