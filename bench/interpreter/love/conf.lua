-- No window: the work runs in love.load and the program quits at its end.
function love.conf(t)
    t.window = false
    t.modules.graphics = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
end
