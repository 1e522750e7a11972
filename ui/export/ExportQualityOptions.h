#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace tl::ui {

class CanvasSizeControls;
class ExportSheetModel;

// The quality segments: Standard, High, Ultra.
class ExportQualityPicker : public QWidget {
public:
    ExportQualityPicker(ExportSheetModel& model, QWidget* parent);
    void refresh();

private:
    ExportSheetModel& model_;
    QButtonGroup* qualities_;
};

// Folded under Advanced, every option a quality stands for: resizing and its
// canvas, AI upscaling and its strategy, dithering, keeping the prepared
// frames.
class ExportAdvancedOptions : public QWidget {
public:
    ExportAdvancedOptions(ExportSheetModel& model, QWidget* parent);
    void refresh();

private:
    ExportSheetModel& model_;
    QToolButton* toggle_ = nullptr;
    QWidget* options_ = nullptr;
    QCheckBox* resize_ = nullptr;
    CanvasSizeControls* canvas_ = nullptr;
    QCheckBox* upscale_ = nullptr;
    QWidget* strategyRow_ = nullptr;
    QComboBox* strategies_ = nullptr;
    QCheckBox* dither_ = nullptr;
    QCheckBox* keep_ = nullptr;
    QLabel* keepNote_ = nullptr;
};

} // namespace tl::ui
