#include "CurvaAbcTool.h"

#include "forms/U_Preview.h"
#include "platform/report/Archive.h"
#include "platform/report/ReportError.h"

namespace curvaabc {

int ViewArchive(const QString &fileName, QTextStream &err)
{
    std::shared_ptr<report::TArchivedReport> archive;
    try {
        archive = report::ReadArchive(fileName);
    } catch (const report::EReportError &e) {
        err << "curvaabc: " << e.Message() << '\n';
        err.flush();
        return 2;
    }
    TF_Preview *preview = forms::CreateForm<TF_Preview>();
    struct FreeOnExit {
        TF_Preview *form;
        ~FreeOnExit() { forms::Free(form); }
    } release{preview};
    preview->ExecuteArchive(std::move(archive));
    return 0;
}

} // namespace curvaabc
