// gen_map: writes a large, realistic map.conf and its opcclient.conf for the benchmarks.
//
//   gen_map [--lines N] [--seed S] [--shape default|held-out|dense] OUTDIR
//
// Writes OUTDIR/utf8/{map.conf,opcclient.conf,names.txt} (the map as UTF-8 with a byte-order
// mark) and OUTDIR/cp1251/{...} (the same map in windows-1251 without a mark), CR LF line ends.
// The output depends only on N, S and the shape. names.txt lists servers and devices that exist
// in the map, so that a benchmark renames and moves real ones.
//
// The default shape packs many device paths into short lines. The held-out shape writes the
// same kinds of lines with the longer attributes, descriptions and value names of a site's
// real screens, over fewer devices: at 1,000,000 lines about 167 MB in UTF-8, 147 MB in
// windows-1251 and 45,800 device paths, the map the load's targets were first measured on.
// The dense shape has the held-out shape's long lines, but about 85 % of them carry a tag,
// several on some lines, and consecutive tags mostly name the same device, as the value lists
// of a site's objects do: at 1,000,000 lines about 50,000 device paths.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char *const kClassId = "{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}";
// A few references carry another server's class id, as maps copied between sites do.
const char *const kOtherClassId = "{F8582CF2-88FB-11D0-B850-00C0F0104305}";
const char *const kCatId = "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}";

// SplitMix64: fixed across compilers and platforms, unlike the standard distributions.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : FState(seed) {}
    uint64_t Next()
    {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [lo, hi].
    int Range(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }
    bool Chance(int percent) { return Range(1, 100) <= percent; }
    template <class T> const T &Pick(const std::vector<T> &items)
    {
        return items[size_t(Range(0, int(items.size()) - 1))];
    }

private:
    uint64_t FState;
};

// How many servers, devices and sub-devices the map names, and how long its lines are.
struct TShape {
    const char *Name;
    int Servers;
    struct {
        int Lo, Hi;
    } Consoles, Dvils, Hubs, Lines, Modules, Ports;
    bool Verbose; // longer attributes, descriptions and value names
    bool Dense;   // most lines carry a tag
};

const TShape kShapes[] = {
    {"default", 40, {15, 35}, {10, 30}, {5, 15}, {10, 26}, {0, 8}, {1, 4}, false, false},
    {"held-out", 40, {15, 36}, {10, 30}, {5, 15}, {8, 22}, {0, 8}, {1, 4}, true, false},
    {"dense", 40, {15, 35}, {10, 30}, {5, 15}, {10, 26}, {0, 8}, {1, 4}, true, true},
};

struct TDevice {
    std::string Name;
    std::vector<std::string> Subs; // sub-device chains, "Линия3" or "Порт2.Канал1"
};

struct TServer {
    std::string Host;
    std::vector<TDevice> Devices;
};

// One distinct device path: server, device and an optional sub-device chain.
struct TPathRef {
    int Server;
    int Device;
    int Sub; // -1: the device itself
};

std::string Num(int n)
{
    return std::to_string(n);
}

std::string HostName(int i)
{
    switch (i % 5) {
    case 0:
        return "srv" + Num(i / 5 + 1); // srv1 .. srv8, beside srv10-style prefixes below
    case 1:
        return "OPC-KP" + Num(10 + i);
    case 2:
        return "10.20." + Num(i) + "." + Num(100 + i); // dotted hosts stay one element
    case 3:
        return "asutp-" + Num(i) + ".plant.local";
    default:
        return "srv" + Num(i + 6); // srv10, srv15, ...: share prefixes with srv1 ..
    }
}

std::vector<TServer> MakeServers(TRandom &rnd, const TShape &shape)
{
    std::vector<TServer> servers;
    for (int s = 0; s < shape.Servers; ++s) {
        TServer server{HostName(s), {}};
        struct {
            const char *Name;
            int Lo, Hi;
        } kinds[] = {{"Пульт", shape.Consoles.Lo, shape.Consoles.Hi},
                     {"ДВИЛ", shape.Dvils.Lo, shape.Dvils.Hi},
                     {"IP-концентратор", shape.Hubs.Lo, shape.Hubs.Hi}};
        for (auto &kind : kinds) {
            int n = rnd.Range(kind.Lo, kind.Hi);
            for (int d = 1; d <= n; ++d) {
                TDevice device{kind.Name + Num(d), {}};
                int lines = rnd.Range(shape.Lines.Lo, shape.Lines.Hi);
                for (int l = 1; l <= lines; ++l)
                    device.Subs.push_back("Линия" + Num(l));
                int modules = rnd.Range(shape.Modules.Lo, shape.Modules.Hi);
                for (int m = 1; m <= modules; ++m)
                    device.Subs.push_back("Модуль" + Num(m));
                if (std::string(kind.Name) == "IP-концентратор") {
                    int ports = rnd.Range(shape.Ports.Lo, shape.Ports.Hi);
                    for (int p = 1; p <= ports; ++p)
                        for (int c = 1; c <= 2; ++c)
                            device.Subs.push_back("Порт" + Num(p) + ".Канал" + Num(c));
                }
                server.Devices.push_back(std::move(device));
            }
        }
        servers.push_back(std::move(server));
    }
    return servers;
}

std::vector<TPathRef> AllPaths(const std::vector<TServer> &servers)
{
    std::vector<TPathRef> paths;
    for (int s = 0; s < int(servers.size()); ++s)
        for (int d = 0; d < int(servers[s].Devices.size()); ++d) {
            paths.push_back({s, d, -1});
            for (int u = 0; u < int(servers[s].Devices[d].Subs.size()); ++u)
                paths.push_back({s, d, u});
        }
    return paths;
}

class TMapWriter {
public:
    // `first`: paths the first tags name, with the fixed class id, so that even a short map
    // holds the servers and devices the benchmarks edit.
    TMapWriter(const std::vector<TServer> &servers, TRandom &rnd, std::vector<TPathRef> first,
               bool verbose, bool dense)
        : FServers(servers), FRnd(rnd), FPaths(AllPaths(servers)), FFirst(std::move(first)),
          FVerbose(verbose), FDense(dense)
    {
        // Every path appears at least once: the next tags walk a shuffled list of all paths.
        FOrder.resize(FPaths.size());
        for (size_t i = 0; i < FOrder.size(); ++i)
            FOrder[i] = i;
        for (size_t i = FOrder.size(); i > 1; --i)
            std::swap(FOrder[i - 1], FOrder[size_t(FRnd.Next() % i)]);
    }

    size_t PathCount() const { return FPaths.size(); }

    // Appends lines (each without its line end) until `count` lines were written.
    void Write(size_t count, const std::function<void(const std::string &)> &emit)
    {
        size_t written = 0;
        auto line = [&](const std::string &text) {
            if (written < count) {
                emit(text);
                ++written;
            }
        };
        line("<Map Name=\"Диспетчерская схема\" Version=\"3\" Width=\"1920\" Height=\"1080\">");
        int screen = 0;
        size_t screenStart = 0;
        while (written + 1 < count) {
            if (written == 1 || written - screenStart > 4000) {
                if (screen > 0)
                    line("</Screen>");
                ++screen;
                screenStart = written;
                line("<Screen Name=\"Экран " + Num(screen) + "\" Caption=\"Подстанция №" +
                     Num(screen) + " «Северная»\" Background=\"#F0F0F0\">");
                continue;
            }
            int kind = FRnd.Range(1, 100);
            if (FDense)
                DenseLine(line, kind);
            else if (kind <= 50)
                ElementBlock(line);
            else if (kind <= 85)
                line(PipeLine());
            else
                line(Decoration());
        }
        line("</Map>");
    }

private:
    // The dense shape: of every 100 lines about 15 draw, 28 are pipe lines and 57 lines of
    // element tags; a tenth of the tagged lines carry a second or third tag. The drawings and
    // pipe lines go without the held-out shape's hints and extra attributes, so that the map
    // keeps its size.
    template <class Line> void DenseLine(Line &line, int kind)
    {
        if (kind <= 15) {
            line(PlainDecoration());
            return;
        }
        const int tags = FRnd.Chance(90) ? 1 : FRnd.Range(2, 3);
        if (kind <= 43) {
            std::string text = PipeLine(RunPath(), false);
            for (int t = 1; t < tags; ++t)
                text += "Tag|:|" + Tag(RunPath()) + "|";
            line(text);
            return;
        }
        std::string text = "    ";
        for (int t = 0; t < tags; ++t)
            text += "<Tag>" + Tag(RunPath()) + "</Tag>";
        line(text);
    }

    // The path of the next tag in the dense shape: the same as the last one for a run of 1 to 8
    // tags, the values of one device side by side.
    const TPathRef &RunPath()
    {
        if (FRunLeft == 0 || FNextFirst < FFirst.size()) {
            FRunLeft = FRnd.Range(1, 8);
            FRun = NextPath();
            FRunFixedId = FFixedId;
        }
        --FRunLeft;
        FFixedId = FRunFixedId;
        return FRun;
    }

    const TPathRef &NextPath()
    {
        FFixedId = FNextFirst < FFirst.size();
        if (FFixedId)
            return FFirst[FNextFirst++];
        if (FNextInOrder < FOrder.size())
            return FPaths[FOrder[FNextInOrder++]];
        return FRnd.Pick(FPaths);
    }

    std::string Reference(const TPathRef &p)
    {
        const TServer &server = FServers[size_t(p.Server)];
        const TDevice &device = server.Devices[size_t(p.Device)];
        std::string text = "DA.[" + server.Host +
                           (FRnd.Chance(3) && !FFixedId ? kOtherClassId : kClassId) + "]." +
                           device.Name;
        if (p.Sub >= 0)
            text += "." + device.Subs[size_t(p.Sub)];
        return text;
    }

    std::string Tag(const TPathRef &p)
    {
        static const std::vector<std::string> shortValues = {
            "Состояние", "Ток", "Напряжение", "Авария", "Связь", "Value", "State", "Quality"};
        static const std::vector<std::string> longValues = {
            "Состояние",       "ТокФазыA",       "НапряжениеЛинейное",
            "АварийныйСигнал", "СостояниеСвязи", "ПоложениеВыключателя",
            "ActivePower",     "ReactivePower",  "QualityFlags",
            "LastChangeTime"};
        const std::vector<std::string> &values = FVerbose ? longValues : shortValues;
        if (p.Sub < 0) // a device's own values, some under its System element
            return Reference(p) + (FRnd.Chance(50) ? ".System." : ".") + FRnd.Pick(values);
        return Reference(p) + "." + FRnd.Pick(values);
    }

    std::string Caption(const TPathRef &p)
    {
        const TDevice &device = FServers[size_t(p.Server)].Devices[size_t(p.Device)];
        return p.Sub < 0 ? device.Name : device.Name + " " + device.Subs[size_t(p.Sub)];
    }

    std::string Coord() { return Num(FRnd.Range(0, 1919)); }
    std::string Colour()
    {
        static const char *hex = "0123456789ABCDEF";
        std::string c = "#";
        for (int i = 0; i < 6; ++i)
            c += hex[FRnd.Range(0, 15)];
        return c;
    }

    template <class Line> void ElementBlock(Line &line)
    {
        const TPathRef &p = NextPath();
        ++FObject;
        std::string object =
            "  <Object Class=\"Indicator\" Name=\"obj" + Num(FObject) + "\" Left=\"" + Coord() +
            "\" Top=\"" + Coord() +
            "\" Width=\"24\" Height=\"24\" Shape=\"Circle\" Border=\"1\" BorderColor=\"#000000\">";
        if (FVerbose)
            object.insert(object.size() - 1, ObjectDetails());
        line(object);
        line("    <Hint>" + Caption(p) + (FVerbose ? ": " + Description() : "") + "</Hint>");
        int tags = FRnd.Range(1, 3);
        for (int t = 0; t < tags; ++t)
            line("    <Tag>" + Tag(t == 0 ? p : NextPath()) + "</Tag>");
        std::string colors =
            "    <Colors On=\"" + Colour() + "\" Off=\"#808080\" Alarm=\"#FF0000\" Blink=\"1\"/>";
        if (FVerbose)
            colors.insert(colors.size() - 2, ColorDetails());
        line(colors);
        line("  </Object>");
    }

    // What a site's screens add: the held-out shape's longer attributes and descriptions.
    std::string Description()
    {
        static const std::vector<std::string> what = {
            "ток фазы А",     "напряжение секции шин", "положение выключателя",
            "сигнал аварии",  "связь с контроллером",  "температура обмотки",
            "давление масла", "уровень масла",         "защита от перегрузки"};
        static const std::vector<std::string> where = {
            "РУ-10 кВ", "РУ-0,4 кВ", "ЗРУ-35 кВ", "ОРУ-110 кВ", "КТП", "щит собственных нужд"};
        return FRnd.Pick(what) + ", ячейка " + Num(FRnd.Range(1, 48)) + ", " + FRnd.Pick(where);
    }

    std::string ObjectDetails()
    {
        static const std::vector<std::string> actions = {"OpenScreen", "ShowTrend", "ShowLog",
                                                         "Acknowledge"};
        return " Font=\"Tahoma\" FontSize=\"9\" FontColor=\"" + Colour() +
               "\" Visible=\"1\" Enabled=\"1\" Layer=\"" + Num(FRnd.Range(1, 5)) +
               "\" Cursor=\"Hand\" Action=\"" + FRnd.Pick(actions) + "\" Target=\"Экран " +
               Num(FRnd.Range(1, 250)) + "\"";
    }

    std::string ColorDetails()
    {
        return " Warning=\"#FFA500\" Unknown=\"#C0C0C0\" Frame=\"" + Colour() +
               "\" BlinkOn=\"#FFFF00\" BlinkOff=\"" + Colour() + "\"";
    }

    std::string PipeLine() { return PipeLine(NextPath(), FVerbose); }

    std::string PipeLine(const TPathRef &p, bool details)
    {
        ++FObject;
        std::string text = "  Button|Name|btn" + Num(FObject) + "|Caption|" + Caption(p) +
                           "|Left|" + Coord() + "|Top|" + Coord() + "|Tag|:|" + Tag(p) +
                           "|Format|%.1f|Color|" + Colour() + "|Font|Tahoma|Size|9|Visible|1|";
        if (details)
            text += "Hint|" + Caption(p) + ": " + Description() + "|Align|Center|Border|1|" +
                    "BorderColor|" + Colour() + "|Bold|0|Italic|0|Layer|" + Num(FRnd.Range(1, 5)) +
                    "|Action|Write|Confirm|1|";
        return text;
    }

    std::string Decoration()
    {
        std::string text = PlainDecoration();
        if (FVerbose)
            text.insert(text.size() - 2, " Layer=\"" + Num(FRnd.Range(1, 5)) +
                                             "\" Dash=\"Solid\" Name=\"shape" + Num(++FObject) +
                                             "\" Hint=\"" + Description() + "\"");
        return text;
    }

    std::string PlainDecoration()
    {
        switch (FRnd.Range(0, 2)) {
        case 0:
            return "  <Rect Left=\"" + Coord() + "\" Top=\"" + Coord() + "\" Width=\"" + Coord() +
                   "\" Height=\"" + Coord() + "\" Fill=\"" + Colour() + "\" Stroke=\"" + Colour() +
                   "\" StrokeWidth=\"1\"/>";
        case 1:
            return "  <Label Left=\"" + Coord() + "\" Top=\"" + Coord() + "\" Text=\"Ячейка " +
                   Num(FRnd.Range(1, 99)) + ", ввод Т" + Num(FRnd.Range(1, 4)) +
                   "\" Font=\"Tahoma\" Size=\"9\" Color=\"" + Colour() + "\"/>";
        default:
            return "  <Line X1=\"" + Coord() + "\" Y1=\"" + Coord() + "\" X2=\"" + Coord() +
                   "\" Y2=\"" + Coord() + "\" Color=\"" + Colour() + "\" Width=\"2\"/>";
        }
    }

    const std::vector<TServer> &FServers;
    TRandom &FRnd;
    std::vector<TPathRef> FPaths;
    std::vector<size_t> FOrder;
    size_t FNextInOrder = 0;
    std::vector<TPathRef> FFirst;
    size_t FNextFirst = 0;
    bool FFixedId = false;
    int FObject = 0;
    bool FVerbose;
    bool FDense;
    TPathRef FRun{};
    int FRunLeft = 0;
    bool FRunFixedId = false;
};

// UTF-8 to windows-1251 for the characters the generator writes: ASCII and Cyrillic.
std::string ToCp1251(const std::string &utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        unsigned cp;
        if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | ((unsigned char)utf8[i + 1] & 0x3Fu);
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | (((unsigned char)utf8[i + 1] & 0x3Fu) << 6) |
                 ((unsigned char)utf8[i + 2] & 0x3Fu);
            i += 3;
        } else {
            throw std::runtime_error("gen_map: unexpected character in " + utf8);
        }
        if (cp >= 0x410 && cp <= 0x44F)
            out += char(0xC0 + (cp - 0x410));
        else if (cp == 0x401)
            out += char(0xA8);
        else if (cp == 0x451)
            out += char(0xB8);
        else if (cp == 0xAB || cp == 0xBB)
            out += char(cp); // « and » keep their Latin-1 positions in windows-1251
        else if (cp == 0x2116)
            out += char(0xB9);
        else
            throw std::runtime_error("gen_map: no windows-1251 byte for a character in " + utf8);
    }
    return out;
}

std::string OpcclientConf(const std::vector<TServer> &servers,
                          const std::vector<std::string> &unused)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<opcclient "
                      "OnlineTimeout=\"30000\">\r\n  <opc_da_server_list>\r\n";
    auto entry = [&](const std::string &host) {
        xml += "    <server host=\"" + host + "\" catid=\"" + kCatId + "\" clsid=\"" + kClassId +
               "\" enabled=\"1\">\r\n      <authInfo></authInfo>\r\n    </server>\r\n";
    };
    for (size_t i = 0; i < servers.size(); ++i) {
        entry(servers[i].Host);
        if (i == servers.size() / 2)
            entry(unused[0]);
    }
    entry(unused[1]);
    xml += "  </opc_da_server_list>\r\n</opcclient>\r\n";
    return xml;
}

int DeviceIndex(const TServer &server, const std::string &name)
{
    for (size_t d = 0; d < server.Devices.size(); ++d)
        if (server.Devices[d].Name == name)
            return int(d);
    return -1;
}

// The servers and devices the benchmarks rename and move; all exist in the map.
struct TBenchNames {
    int RenamedServer = 0;
    int DeviceServer = 5;
    int Device = -1;
    int MoveServer = -1;
    int MoveDevice = -1;
    int MoveTarget = -1;

    explicit TBenchNames(const std::vector<TServer> &servers)
    {
        Device = DeviceIndex(servers[size_t(DeviceServer)], "Пульт7");
        // A device of one server that the next one lacks, so the move needs no merge.
        for (size_t s = 10; s + 1 < servers.size() && MoveServer < 0; ++s)
            for (size_t d = 0; d < servers[s].Devices.size(); ++d)
                if (DeviceIndex(servers[s + 1], servers[s].Devices[d].Name) < 0) {
                    MoveServer = int(s);
                    MoveDevice = int(d);
                    MoveTarget = int(s + 1);
                    break;
                }
        if (Device < 0 || MoveServer < 0)
            throw std::runtime_error("gen_map: no device to rename or move");
    }

    std::vector<TPathRef> Paths() const
    {
        return {{RenamedServer, 0, -1},      {RenamedServer, 0, 0},
                {DeviceServer, Device, -1},  {DeviceServer, Device, 0},
                {DeviceServer, Device, 1},   {MoveServer, MoveDevice, -1},
                {MoveServer, MoveDevice, 0}, {MoveTarget, 0, 0}};
    }

    std::string File(const std::vector<TServer> &servers, size_t lines, size_t paths) const
    {
        auto node = [&](int s) { return "[" + servers[size_t(s)].Host + "{...}]"; };
        auto device = [&](int s, int d) { return servers[size_t(s)].Devices[size_t(d)].Name; };
        std::string names = "lines=" + std::to_string(lines) + "\n";
        names += "paths=" + std::to_string(paths) + "\n";
        names += "servers=" + std::to_string(servers.size()) + "\n";
        names += "server.old=" + servers[size_t(RenamedServer)].Host + "\n";
        names += "server.new=" + servers[size_t(RenamedServer)].Host + "-new\n";
        names += "device.server=" + node(DeviceServer) + "\n";
        names += "device.old=" + device(DeviceServer, Device) + "\n";
        names += "device.new=" + device(DeviceServer, Device) + "А\n";
        names += "move.server=" + node(MoveServer) + "\n";
        names += "move.device=" + device(MoveServer, MoveDevice) + "\n";
        names += "move.target=" + node(MoveTarget) + "\n";
        return names;
    }
};

void WriteFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("gen_map: cannot write " + path.string());
}

} // namespace

int main(int argc, char **argv)
{
    size_t lines = 1000000;
    uint64_t seed = 20221123;
    const TShape *shape = &kShapes[0];
    std::filesystem::path outDir;
    const char *usage =
        "usage: gen_map [--lines N>=2] [--seed S] [--shape default|held-out|dense] OUTDIR\n";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--lines" && i + 1 < argc)
            lines = std::stoul(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::stoull(argv[++i]);
        else if (arg == "--shape" && i + 1 < argc) {
            const std::string name = argv[++i];
            shape = nullptr;
            for (const TShape &known : kShapes)
                if (name == known.Name)
                    shape = &known;
            if (!shape) {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
        } else if (!arg.empty() && arg[0] != '-')
            outDir = arg;
        else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (outDir.empty() || lines < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    try {
        TRandom rnd(seed);
        std::vector<TServer> servers = MakeServers(rnd, *shape);
        const std::vector<std::string> unused = {"OPC-RESERVE1", "10.20.99.1"};
        std::filesystem::create_directories(outDir / "utf8");
        std::filesystem::create_directories(outDir / "cp1251");

        std::ofstream utf8(outDir / "utf8" / "map.conf", std::ios::binary);
        std::ofstream cp1251(outDir / "cp1251" / "map.conf", std::ios::binary);
        utf8 << "\xEF\xBB\xBF";
        TBenchNames benchNames(servers);
        TMapWriter writer(servers, rnd, benchNames.Paths(), shape->Verbose, shape->Dense);
        std::string bufUtf8, bufAnsi;
        auto flush = [&] {
            utf8 << bufUtf8;
            cp1251 << bufAnsi;
            bufUtf8.clear();
            bufAnsi.clear();
        };
        writer.Write(lines, [&](const std::string &line) {
            bufUtf8 += line;
            bufUtf8 += "\r\n";
            bufAnsi += ToCp1251(line);
            bufAnsi += "\r\n";
            if (bufUtf8.size() > (1u << 20))
                flush();
        });
        flush();
        utf8.close();
        cp1251.close();
        if (!utf8 || !cp1251)
            throw std::runtime_error("gen_map: cannot write the maps");

        std::string conf = OpcclientConf(servers, unused);
        std::string names = benchNames.File(servers, lines, writer.PathCount());
        if (shape != &kShapes[0]) // the default shape's names.txt stays as it always was
            names += "shape=" + std::string(shape->Name) + "\n";
        for (const char *sub : {"utf8", "cp1251"}) {
            WriteFile(outDir / sub / "opcclient.conf", conf);
            WriteFile(outDir / sub / "names.txt", names);
        }
        std::printf("%s", names.c_str());
        std::printf("utf8.bytes=%ju\ncp1251.bytes=%ju\n",
                    uintmax_t(std::filesystem::file_size(outDir / "utf8" / "map.conf")),
                    uintmax_t(std::filesystem::file_size(outDir / "cp1251" / "map.conf")));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
