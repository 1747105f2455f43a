#pragma once
// The report commands on the widgets side. The main window loads the process afresh and
// asks for the template file; these prepare the protocol of the loaded process with
// that template (the nine data sets, the variables, every channel evaluated into the
// result store) and open the preview or the designer on it. What went wrong is told to
// the operator here; nothing is opened on a template that could not be read.

#include "evaluation/channel_data.h"

#include <QString>
#include <functional>

class QWidget;
class TCalibrator;
class TDatabase;
class TReportDesignerForm;
class TReportPreviewForm;

namespace ReportCommands {

// How a window is shown: modal when not given; tests drive the window instead.
using TShowPreview = std::function<void(TReportPreviewForm&)>;
using TShowDesigner = std::function<void(TReportDesignerForm&)>;

// "&Выбрать шаблон", and the report after the setup wizard: the protocol in the preview.
// With a database, a verification protocol is numbered first (see AssignProtocolNumber);
// the operator is asked before a protocol with an expired reference certificate is shown.
// False when nothing was shown.
bool PreviewProtocol(TCalibrator& process, TChannelDataStore& results, const QString& templateFile, QWidget* parent,
                     const TShowPreview& show = {}, TDatabase* database = nullptr);

// "&Изменить шаблон" (a template file) and "С&оздать шаблон" (an empty name: a new
// template): the designer over the protocol's data. False when nothing was opened.
bool DesignTemplate(TCalibrator& process, TChannelDataStore& results, const QString& templateFile, QWidget* parent,
                    const TShowDesigner& show = {});

} // namespace ReportCommands
