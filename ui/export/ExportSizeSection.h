#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace tl::ui {

class ExportSheetModel;

// The canvas picker and, for the custom canvas, its width and height fields.
// Shown twice in the sheet over the same options: under the target display and
// among the advanced options.
class CanvasSizeControls : public QWidget {
public:
    CanvasSizeControls(ExportSheetModel& model, bool callout, QWidget* parent);
    void refresh();

private:
    ExportSheetModel& model_;
    QComboBox* presets_;
    QWidget* customRow_;
    QLineEdit* width_;
    QLineEdit* height_;
};

// What size the wallpaper is made for: the target display and, for Custom…, its
// canvas.
class ExportSizeSection : public QWidget {
public:
    ExportSizeSection(ExportSheetModel& model, QWidget* parent);
    void refresh();

private:
    ExportSheetModel& model_;
    QButtonGroup* targets_;
    CanvasSizeControls* canvas_;
};

} // namespace tl::ui
