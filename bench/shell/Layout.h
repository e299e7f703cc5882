#pragma once

// Where everything sits in the main window's client area, in pixels from its top-left corner.

#include <QPoint>
#include <QRect>

namespace loadprobe::shell::layout {

inline constexpr int kWindowWidth = 450;
inline constexpr int kWindowHeight = 398;
inline constexpr int kBackBufferSize = 450;

inline constexpr QRect kDeviceList{20, 40, 405, 93};
inline constexpr QRect kSampleRateEdit{160, 150, 60, 16};
inline constexpr QRect kBuffersEdit{160, 180, 60, 16};
inline constexpr QRect kTimeEdit{160, 320, 60, 16};

inline constexpr QRect kSaveLogButton{20, 10, 45, 15};
inline constexpr QRect kStartButton{250, 318, 140, 20};
inline constexpr QRect kAboutButton{410, 318, 20, 20};

inline constexpr int kBoxSize = 13;
inline constexpr QRect kExternalWaveBox{240, 152, kBoxSize, kBoxSize};
inline constexpr QRect kBatchBox{240, 182, kBoxSize, kBoxSize};
inline constexpr QRect kTest2DBox{20, 210, kBoxSize, kBoxSize};
inline constexpr QRect kTest3DSoftwareBox{20, 235, kBoxSize, kBoxSize};
inline constexpr QRect kTest3DHardwareBox{20, 260, kBoxSize, kBoxSize};
inline constexpr QRect kTestEaxBox{20, 285, kBoxSize, kBoxSize};

inline constexpr QPoint kDeviceTitle{75, 10};
inline constexpr QPoint kSampleRateLabel{20, 150};
inline constexpr QPoint kBuffersLabel{20, 180};
inline constexpr QPoint kTimeLabel{20, 320};
// The band below the controls, which the window has beyond the skin's layout: one status line.
inline constexpr QRect kStatusLine{20, 360, 410, 16};
inline constexpr QPoint kBatchLabel{260, 182};
inline constexpr QPoint kExternalWaveLabel{260, 152};
inline constexpr QPoint kTest2DTitle{40, 208};
inline constexpr QPoint kTest3DSoftwareTitle{40, 233};
inline constexpr QPoint kTest3DHardwareTitle{40, 258};
inline constexpr QPoint kTestEaxTitle{40, 283};

// What a device change asks to be composed again (left, top, right, bottom).
inline constexpr QRect kTitleStrip{QPoint(0, 0), QPoint(449, 34)};
inline constexpr QRect kTestArea{QPoint(0, 210), QPoint(449, 299)};

inline constexpr int kDisabledGrey = 160;

// The keyboard focus is a dotted ring this far outside a skinned control's hit area, so it
// never covers the control's own picture.
inline constexpr int kFocusMarkGap = 2;

}  // namespace loadprobe::shell::layout
