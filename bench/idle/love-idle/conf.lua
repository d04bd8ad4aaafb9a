-- An empty 800 x 600 window, its frames paced by the loop's own sleep (no
-- vsync, as a headless display has none).
function love.conf(t)
    t.window.title = "idle"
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
