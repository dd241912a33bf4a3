#include "game/economy/native_ad_screen.h"

NativeAdScreen::NativeAdScreen() : Plinth::Lattice::UIScreen(Plinth::AsciiString()) {}

void NativeAdScreen::PreLoadNativeAd(const std::string&) {}
