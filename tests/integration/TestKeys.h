#pragma once

// The key pair of the test publisher. The secret half signs the test servers' lists; a
// launcher built with the public half (LauncherTestKey) must accept only what it signed.
inline constexpr char kTestPublicKey[] =
    "83c2be2c798ea1d6343b9651b0ec68410e71b57a258b0d4f2a88491229293543";
inline constexpr char kTestSecretKey[] =
    "25f8d2a6c0c94efc97da252e3eb9b39661a84d28994b942b633ee33d8c0b31be"
    "83c2be2c798ea1d6343b9651b0ec68410e71b57a258b0d4f2a88491229293543";
