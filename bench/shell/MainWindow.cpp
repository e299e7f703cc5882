#include "shell/MainWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/Program.h"
#include "platform/Format.h"
#include "shell/DeviceReportDialog.h"
#include "shell/Layout.h"
#include "shell/QtText.h"
#include "shell/ShellDialogs.h"
#include "shell/TextFont.h"
#include "shell/Texts.h"
#include "sound/DeviceList.h"

namespace loadprobe::shell {

namespace {

constexpr size_t kMaxEditText = 31;
constexpr int32_t kSoftwareBuffers = 128;

// Clicks reach the controls in this order.
constexpr std::array<Control, kControlCount> kClickOrder = {
    Control::Batch,          Control::ExternalWave,   Control::Test2D,
    Control::Test3DSoftware, Control::Test3DHardware, Control::TestEax,
    Control::SaveLog,        Control::About,          Control::Start,
};

// Each test's box and where its title stands, in TestBox order.
constexpr std::array<std::pair<Control, QPoint>, kTestCount> kTests = {{
    {Control::Test2D, layout::kTest2DTitle},
    {Control::Test3DSoftware, layout::kTest3DSoftwareTitle},
    {Control::Test3DHardware, layout::kTest3DHardwareTitle},
    {Control::TestEax, layout::kTestEaxTitle},
}};

// The fixed labels, drawn after the device's title and before the tests' titles.
constexpr std::array<PlacedText, 5> kLabels = {{
    {layout::kSampleRateLabel, text::kSampleRateLabel},
    {layout::kBuffersLabel, text::kBuffersLabel},
    {layout::kTimeLabel, text::kTimeLabel},
    {layout::kBatchLabel, text::kBatchLabel},
    {layout::kExternalWaveLabel, text::kExternalWaveLabel},
}};

// Cuts text to at most max bytes without splitting a UTF-8 sequence.
std::string cutText(std::string text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

void configureEdit(NumberField& edit, QRect place, const QFont& font, const char* initial) {
    edit.setGeometry(place);
    edit.setFont(font);
    edit.setText(initial);
}

}  // namespace

int32_t editValue(const std::string& text) {
    const std::string_view field = std::string_view(text).substr(0, kMaxEditText);
    int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

MainWindow::MainWindow(ShellServices services)
    : platform_(services.platform),
      dialogs_(services.dialogs),
      start_(std::move(services.start)),
      testScreen_(std::move(services.screen)),
      host_(*this, services.dialogs, testScreen_, std::move(services.tone)),
      aboutPicture_(loadBitmap(services.bitmapRoot, kAboutPictureBitmap)),
      compositor_(services.bitmapRoot, services.dialogs, [this](QRect area) { update(area); }) {
    setUpWindow();
    host_.setTestPicture(compositor_.picture(kTestPictureBitmap));

    program_ = std::make_unique<app::Program>(platform_, host_, services.sound,
                                              std::move(services.idleCounter));
    stopRequest_ = services.stopRequest;
    program_->setStopRequest(stopRequest_);
    status_ = std::move(services.status);

    updateTestTitles();
    setUpChildren();
    createControls();
    setUpKeyboard();
    fillDeviceList();
    settings_ = engine::BenchSettings{};

    deviceList_.setFocus();
    program_->selectDevice(0);
    selectedDevice_ = 0;
    {
        const QSignalBlocker quiet(deviceList_);
        deviceList_.setCurrentRow(0);
    }
    connect(&deviceList_, &QListWidget::currentRowChanged, this, [this] { selectDevice(); });

    updateTestBoxes();
    updateDeviceTitle();
    updateTestTitles();
    compositor_.drawCheckBoxesStraight(controls_);
    // Composed now rather than at the first paint request, which comes whenever the display
    // maps the window; that paint composes it again.
    compositor_.compose(scene());
    compositor_.invalidate(rect());
    watchStopRequest();
}

MainWindow::~MainWindow() {
    if (program_) program_->disableMotion();
}

void MainWindow::setUpWindow() {
    setObjectName(text::kWindowClass);
    setWindowTitle(text::kWindowTitle);
    setWindowIcon(QIcon(resources::iconPath(resources::kProgramIcon)));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The window manager draws the frame; the fixed size is the surface this window paints.
    setFixedSize(layout::kWindowWidth, layout::kWindowHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->geometry().size();
        move(size.width() / 2 - layout::kWindowWidth / 2,
             size.height() / 2 - layout::kWindowHeight / 2);
    }
    closeShortcut_.setKey(QKeySequence(Qt::ALT | Qt::Key_X));
    closeShortcut_.setContext(Qt::WindowShortcut);
    connect(&closeShortcut_, &QShortcut::activated, this, &QWidget::close);
    aboutShortcut_.setKey(QKeySequence(Qt::Key_F1));
    aboutShortcut_.setContext(Qt::WindowShortcut);
    connect(&aboutShortcut_, &QShortcut::activated, this, [this] { showAbout(); });
}

void MainWindow::setUpChildren() {
    const QFont font = windowFont();
    deviceList_.setGeometry(layout::kDeviceList);
    deviceList_.setFont(font);
    deviceList_.setSelectionMode(QAbstractItemView::SingleSelection);
    deviceList_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    deviceList_.setFrameShape(QFrame::Box);
    configureEdit(sampleRate_, layout::kSampleRateEdit, font, text::kSampleRateDefault);
    configureEdit(buffers_, layout::kBuffersEdit, font, text::kBuffersDefault);
    configureEdit(time_, layout::kTimeEdit, font, text::kTimeDefault);
}

void MainWindow::createControls() {
    for (const QRect& place : kControlRects) {
        controls_.emplace_back(place, compositor_.picture(kBackgroundBitmap));
    }
    for (const auto& [box, title] : kTests) control(box).checked = true;
}

void MainWindow::setUpKeyboard() {
    for (size_t i = 0; i < kControlCount; ++i) {
        const auto which = static_cast<Control>(i);
        focus_[i] = std::make_unique<SkinFocus>(
            *this, control(which).rect(), [this, which] { press(which); },
            [this, which] { compositor_.invalidate(focusRing(control(which).rect())); });
    }
    auto skinned = [this](Control c) -> QWidget* { return focus_[static_cast<size_t>(c)].get(); };
    // Reading order, row by row, as the eye goes over the window.
    const std::array<QWidget*, 13> order = {
        skinned(Control::SaveLog),
        &deviceList_,
        &sampleRate_,
        skinned(Control::ExternalWave),
        &buffers_,
        skinned(Control::Batch),
        skinned(Control::Test2D),
        skinned(Control::Test3DSoftware),
        skinned(Control::Test3DHardware),
        skinned(Control::TestEax),
        &time_,
        skinned(Control::Start),
        skinned(Control::About),
    };
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void MainWindow::fillDeviceList() {
    const sound::DeviceList& list = program_->device().devices();
    for (int32_t i = 0; i < list.count; ++i) deviceList_.addItem(qtText(list.find(i)->displayName));
}

const sound::DeviceInfo& MainWindow::selectedInfo() const {
    static const sound::DeviceInfo kNone;
    const sound::DeviceInfo* info = program_->device().devices().find(selectedDevice_);
    return info ? *info : kNone;
}

void MainWindow::selectDevice() {
    const int row = deviceList_.currentRow();
    if (row < 0) return;
    selectedDevice_ = row;
    program_->selectDevice(selectedDevice_);
    updateDeviceTitle();
    updateTestBoxes();
    updateTestTitles();
    compositor_.drawCheckBoxesStraight(controls_);
    compositor_.invalidate(layout::kTestArea);
}

void MainWindow::updateDeviceTitle() {
    deviceTitle_ = cutText(selectedInfo().displayName, kMaxDeviceTitle);
    compositor_.invalidate(layout::kTitleStrip);
}

void MainWindow::updateTestBoxes() {
    const sound::DeviceInfo& info = selectedInfo();
    control(Control::Test3DHardware).disabled = info.buffers3d <= 2;
    control(Control::TestEax).disabled = !info.haveEAX2;
    // A disabled box is left out of the Tab chain.
    for (Control box : {Control::Test3DHardware, Control::TestEax}) {
        focus_[static_cast<size_t>(box)]->setEnabled(!control(box).disabled);
    }
}

void MainWindow::updateTestTitles() {
    const sound::DeviceInfo& info = selectedInfo();
    const uint32_t n2 = info.buffers;
    const uint32_t n3 = info.buffers3d;
    const std::string mode2D = n2 >= 2 ? format(text::k2DHardware, static_cast<int>(n2))
                                       : format(text::k2DSoftware, kSoftwareBuffers);
    const std::string hardware = n3 >= 2 ? format(text::kBuffersMax, static_cast<int>(n3))
                                         : std::string(text::kNoHardwareBuffers);
    const std::string eax = info.haveEAX2 ? hardware : std::string();
    testTitles_ = {
        format(text::kTitle2D, mode2D.c_str()), format(text::kTitle3DSoftware, kSoftwareBuffers),
        format(text::kTitle3DHardware, hardware.c_str()), format(text::kTitleEax, eax.c_str())};
    for (std::string& title : testTitles_) title = cutText(std::move(title), kMaxTestTitle);
}

WindowScene MainWindow::scene() {
    WindowScene scene{controls_, {{layout::kDeviceTitle, deviceTitle_}}, status_, focusedControl()};
    scene.texts.insert(scene.texts.end(), kLabels.begin(), kLabels.end());
    for (size_t i = 0; i < kTestCount; ++i) {
        const auto& [box, at] = kTests[i];
        scene.texts.push_back({at, testTitles_[i], control(box).disabled});
    }
    return scene;
}

std::optional<Control> MainWindow::focusedControl() const {
    for (size_t i = 0; i < kControlCount; ++i) {
        if (focus_[i] && focus_[i]->hasFocus()) return static_cast<Control>(i);
    }
    return std::nullopt;
}

void MainWindow::paintEvent(QPaintEvent* event) {
    const QImage& surface = compositor_.paint(scene());
    QPainter painter(this);
    painter.drawImage(event->rect(), surface, event->rect());
}

void MainWindow::showEvent(QShowEvent* event) {
    // The sources may move once the window is up: the motion thread moves them only while a
    // run plays them.
    program_->enableMotion();
    QWidget::showEvent(event);
}

void MainWindow::hover(QPoint point) {
    for (SkinControl& c : controls_) {
        if (!c.disabled) c.blendLevel = c.strictlyContains(point) ? kHoverLevel : kRestLevel;
    }
    compositor_.drawButtonsStraight(controls_);
}

void MainWindow::onClick(QPoint point) {
    std::array<bool, kControlCount> hit{};
    for (Control which : kClickOrder) {
        SkinControl& c = control(which);
        if (!c.hitToggle(point)) continue;
        hit[static_cast<size_t>(which)] = true;
        if (std::find(kCheckBoxes.begin(), kCheckBoxes.end(), which) != kCheckBoxes.end()) {
            compositor_.drawCheckBoxStraight(c);
        }
    }
    if (hit[static_cast<size_t>(Control::SaveLog)]) saveLog();
    if (hit[static_cast<size_t>(Control::About)]) showAbout();
    if (hit[static_cast<size_t>(Control::Start)]) startCommand();
}

void MainWindow::press(Control which) {
    // Exactly a click at the first point inside it: the controls never overlap, so nothing else
    // is hit, and a disabled box refuses it the same way.
    onClick(control(which).rect().topLeft() + QPoint(1, 1));
}

void MainWindow::saveLog() {
    // A report that could not be written says why on the status line, as a failed save does.
    const app::SavedReport report = SaveDeviceReport(*this, *program_, dialogs_);
    if (report.failure.empty()) return;
    status_ = report.failure;
    compositor_.invalidate(rect());
}

void MainWindow::showAbout() {
    dialogs_.about(*this, aboutPicture_);
}

void MainWindow::startCommand() {
    auto flag = [this](Control box) {
        const SkinControl& c = control(box);
        return !c.disabled && c.checked ? 1 : 0;
    };
    settings_.device = selectedDevice_;
    settings_.sampleRate = editValue(sampleRate_.text().toStdString());
    settings_.test2D = flag(Control::Test2D);
    settings_.test3DSoftware = flag(Control::Test3DSoftware);
    settings_.test3DHardware = flag(Control::Test3DHardware);
    settings_.test3DEax = flag(Control::TestEax);
    settings_.bufferCount = editValue(buffers_.text().toStdString());
    settings_.durationSeconds = editValue(time_.text().toStdString());
    const bool externalWave = flag(Control::ExternalWave) != 0;
    const bool batch = flag(Control::Batch) != 0;
    status_.clear();
    running_ = true;
    if (start_) {
        start_(settings_, batch, externalWave);
    } else {
        runProgram(batch, externalWave);
    }
    running_ = false;
    closeIfStopped();
    // Whatever happened on the screen meanwhile, the window is composed anew, with the button
    // under the pointer lit, wherever the pointer went during the run.
    hover(mapFromGlobal(QCursor::pos()));
    compositor_.invalidate(rect());
}

void MainWindow::runProgram(bool batch, bool externalWave) {
    std::vector<std::string> saved;
    std::string failure;
    program_->start(
        settings_, batch, externalWave,
        [&saved](const engine::BenchSettings&, const engine::ResultSets&, const std::string& file) {
            saved.push_back(file);
        },
        [&failure](const std::string& why) { failure = why; });
    const std::string folder = std::filesystem::current_path().string();
    if (!failure.empty()) {
        status_ = failure;
    } else if (batch && !saved.empty()) {
        status_ = format(text::kSavedBatchIn, static_cast<int>(saved.size()), folder.c_str());
    } else if (!saved.empty()) {
        status_ = format(text::kSavedIn, saved.front().c_str(), folder.c_str());
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    hover(event->position().toPoint());
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) onClick(event->position().toPoint());
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt turns the second press of a double click into this event and never delivers that press
    // itself (press, release, double click, release), so this is the second click.
    mousePressEvent(event);
}

std::unique_ptr<QMenu> MainWindow::createWindowMenu() {
    // Stands in for the window menu: its standard Close, a separator, then About.
    auto menu = std::make_unique<QMenu>(this);
    QAction* close = menu->addAction(text::kCloseItem, this, &QWidget::close);
    close->setShortcut(closeShortcut_.key());
    menu->addSeparator();
    menu->addAction(text::kAboutItem, this, [this] { showAbout(); });
    return menu;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    createWindowMenu()->exec(event->globalPos());
}

void MainWindow::watchStopRequest() {
    if (stopRequest_ == nullptr) return;
    // The signal handler can only note the request; the window looks at it while idle. A run
    // looks at it itself, at every sample.
    constexpr int kLookEveryMs = 100;
    stopWatch_.setInterval(kLookEveryMs);
    connect(&stopWatch_, &QTimer::timeout, this, [this] { closeIfStopped(); });
    stopWatch_.start();
}

void MainWindow::closeIfStopped() {
    // During a run the window's event loop turns only inside the test screen's own waits;
    // the window closes once the run has ended and left the screen.
    if (running_ || stopRequest_ == nullptr || stopRequest_->load() == 0) return;
    stopWatch_.stop();
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The motion thread stops touching the device before anything is torn down.
    program_->disableMotion();
    event->accept();
}

}  // namespace loadprobe::shell
