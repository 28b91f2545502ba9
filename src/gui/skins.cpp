#include "gui/skins.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>

#include "gui/resources.h"

namespace gui {

namespace {

constexpr TSkinInfo kSkins[kSkinCount] = {
    {"默认", "浅灰界面，白色列表，蓝色点缀"},
    {"经典", "系统自带的 Fusion 浅色外观"},
    {"深色", "深灰界面，浅色文字，蓝色点缀"},
    {"午夜蓝", "藏青界面，青色点缀"},
    {"石墨", "石墨灰界面，橙色点缀"},
    {"清新绿", "浅色界面，绿色点缀"},
    {"樱花", "浅色界面，粉色点缀"},
    {"琥珀", "暖色浅界面，琥珀色点缀"},
    {"高对比", "黑底白字，黄色焦点框，便于辨认"},
    {"海洋", "青绿渐变标题栏，浅色主体"},
    {"紫罗兰", "浅色界面，紫色点缀"},
};

int applied = -1;

}  // namespace

const TSkinInfo& SkinInfo(int AIndex) { return kSkins[AIndex >= 0 && AIndex < kSkinCount ? AIndex : 0]; }

QString SkinStyleSheet(int AIndex) {
  InitResources();
  QFile sheet(QStringLiteral(":/skins/skin%1.qss").arg(AIndex));
  if (!sheet.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(sheet.readAll());
}

void ApplySkin(int AIndex) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr || AIndex == applied) return;
  // Every skin builds on Fusion, so that no desktop theme leaks into a sheet's unstyled corners.
  if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  app->setStyleSheet(SkinStyleSheet(AIndex));
  applied = AIndex;
}

int AppliedSkin() { return applied; }

}  // namespace gui
