<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>DeviceDatabase</name>
    <message>
        <source>Настройки записаны в устройство</source>
        <translation>Settings written to the unit</translation>
    </message>
</context>
</TS>
