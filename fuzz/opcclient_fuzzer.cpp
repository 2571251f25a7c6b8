// The opcclient.conf loader on any bytes, then an edit, a save and a reload: the saved file must
// parse and hold the server list as edited.

#include "FuzzSupport.h"
#include "opcclient/XMLErrors.h"
#include "opcclient/opcclient.h"

#include <QStringList>

namespace {

QStringList Hosts(IXMLOpcclientType &root)
{
    QStringList hosts;
    const auto servers = root.GetOpc_da_server_list();
    for (int i = 0; i < servers->Count(); ++i)
        hosts.append(servers->GetServer(i)->GetHost());
    return hosts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = WriteScratch(QStringLiteral("opcclient.conf"), Bytes(data, size));
    std::shared_ptr<IXMLOpcclientType> root;
    try {
        root = LoadOpcclient(path);
        Hosts(*root);
    } catch (const EXMLError &) {
        return 0;
    }

    // The edits the program makes: a host renamed (with characters XML escapes), an entry
    // deleted, and one added by the binding.
    const auto servers = root->GetOpc_da_server_list();
    if (servers->Count() > 0)
        servers->GetServer(0)->SetHost(QStringLiteral("хост <&\"'> 10.0.0.1"));
    if (servers->Count() > 1)
        servers->Delete(servers->Count() - 1);
    else
        servers->Add()->SetHost(QStringLiteral("added"));
    const QStringList edited = Hosts(*root);

    const QString saved = ScratchPath(QStringLiteral("saved.conf"));
    root->OwnerDocument()->SaveToFile(saved);
    std::shared_ptr<IXMLOpcclientType> reread;
    try {
        reread = LoadOpcclient(saved);
    } catch (const EXMLError &error) {
        std::fprintf(stderr, "the saved file does not load: %s\n", error.what());
        std::abort();
    }
    FUZZ_CHECK(Hosts(*reread) == edited);
    return 0;
}
