function cfs_put (h, offset, code, y, what, file)
  % Hands stored values y to the module at byte `offset` of the section
  % being assembled; a refusal is an error naming the channel and section
  % what ([channel, section]).
  r = tolvexan ('cfsWriteData', h, 0, offset, code, y);
  if (r < 0)
    cfs_fail ('write', sprintf ('write channel %d of data section %d into', what(1), what(2)), ...
              file, r);
  end
end
