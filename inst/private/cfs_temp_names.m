function [part, lock] = cfs_temp_names (file, token)
  % The names of a cfswrite's temporaries beside its target `file`, for
  % the writer's token (letters, digits, '-' and '_'): part, the file that
  % is written and then renamed onto the target, and lock, a small file
  % that the writer holds locked from before the part exists until after
  % it is renamed or removed. Each begins with
  % '.<target's name>.<token>.', which is how cfs_remove_dead (through
  % cfs_native('removeDead'), native/temporaries.cpp) finds them.
  [folder, base] = cfs_split_path (file);
  stem = ['.' base '.' token];
  if (~ isempty (folder))
    if (folder(end) == '/' || (ispc () && folder(end) == '\'))
      stem = [folder stem];
    else
      stem = [folder filesep() stem];
    end
  end
  part = [stem '.part'];
  lock = [stem '.lock'];
end
