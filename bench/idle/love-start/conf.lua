-- The start anchor's window: 800 x 600, as the idle anchor's.
function love.conf(t)
    t.window.title = "start"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
