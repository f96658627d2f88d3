// What the benchmarks of the app's views share, compiled once into a precompiled header.
#pragma once

#include "model_headers.hpp"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
